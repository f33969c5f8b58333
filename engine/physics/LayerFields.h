#pragma once

#include "engine/physics/LayerMask.h"
#include "engine/resources/Fields.h"

namespace Engine {

/// A layer written as its name when it has one, else as its number; read from either.
template <>
struct FieldCodec<LayerField> {
    static bool Read(const Json& j, LayerField& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const LayerField& v, FieldContext& c);
};

/// A mask written as a list of layer names (`["Default", "Ground"]`), "Everything" for every
/// layer, or `{"allBut": [names]}` for every layer except those; a mask with an unnamed layer on
/// both sides is written as its number. Numbers (the bits, -1 for every layer) still read.
template <>
struct FieldCodec<LayerMask> {
    static bool Read(const Json& j, LayerMask& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const LayerMask& v, FieldContext& c);
};

}  // namespace Engine
