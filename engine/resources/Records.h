#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Fields.h"

namespace Engine {

/// JSON save and load of plain records through their `Describe`: keys in declaration order,
/// unknown keys ignored, missing keys keep their defaults, a wrong type reported with its path
/// and the field left at its default.
namespace Records {

template <class T>
Json ToJson(const T& record) {
    FieldContext context;
    return FieldCodec<T>::Write(record, context);
}

template <class T>
std::string ToText(const T& record, int indent = -1) {
    return ToJson(record).dump(indent);
}

/// Reads what it can of `json` into `record`; returns the problems found (empty when clean).
template <class T>
std::vector<FieldError> FromJson(const Json& json, T& record, FieldContext& context) {
    std::vector<FieldError> errors;
    FieldCodec<T>::Read(json, record, errors, context, "");
    return errors;
}

template <class T>
std::vector<FieldError> FromJson(const Json& json, T& record) {
    FieldContext context;
    return FromJson(json, record, context);
}

/// Parses `text` into `record`. A syntax error or a document that is not an object leaves the
/// record untouched and returns false; field problems are logged as warnings naming `source`
/// and the field, and the rest of the record still loads.
bool ParseText(std::string_view text, Json& out, std::string& error);
void ReportErrors(std::string_view source, const std::vector<FieldError>& errors);

template <class T>
bool FromText(std::string_view text, T& record, std::string_view source = "record") {
    Json json;
    std::string error;
    if (!ParseText(text, json, error)) {
        ReportErrors(source, {{"", error}});
        return false;
    }
    T loaded = record;
    ReportErrors(source, FromJson(json, loaded));
    record = std::move(loaded);
    return true;
}

}  // namespace Records
}  // namespace Engine
