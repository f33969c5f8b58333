/*
 * Reads and writes layers and layer masks as JSON, preferring names to numbers. The readers parse
 * into locals and assign the target only on success, so a failed read leaves it unchanged and adds
 * errors with their path. The writers choose the most readable form that the readers accept back.
 */
#include "engine/physics/LayerFields.h"

#include "engine/physics/PhysicsWorld.h"

namespace Engine {

namespace {

std::string KnownLayers() {
    std::string names;
    for (const PhysicsLayer& layer : PhysicsWorld::ProjectSettings().layers)
        names += (names.empty() ? "" : ", ") + layer.name;
    return names;
}

bool ReadName(const Json& j, int& layer, std::vector<FieldError>& e, const std::string& p) {
    if (!j.is_string()) return detail::Fail(e, p, "expected a layer name, got " + j.dump());
    // `layer` is overwritten even when the name is unknown, so callers may use it only when this
    // returns true.
    layer = LayerMask::NameToLayer(j.get<std::string>());
    if (layer < 0)
        return detail::Fail(e, p, "unknown layer '" + j.get<std::string>() + "' (known: " + KnownLayers() + ")");
    return true;
}

bool ReadNames(const Json& j, LayerMask& mask, std::vector<FieldError>& e, const std::string& p) {
    if (!j.is_array()) return detail::Fail(e, p, "expected a list of layer names, got " + j.dump());
    LayerMask names;
    bool ok = true;
    // The loop goes on after a bad entry so that one read reports them all, each under its own
    // index, such as "/2" for the third.
    for (std::size_t i = 0; i < j.size(); ++i) {
        int layer = -1;
        if (ReadName(j[i], layer, e, p + "/" + std::to_string(i))) names |= LayerMask::Of(layer);
        else ok = false;
    }
    if (ok) mask = names;
    return ok;
}

/// The names of the mask's layers, or null when one of them has no name.
Json NamesOf(LayerMask mask) {
    Json names = Json::array();
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (!mask.Contains(layer)) continue;
        std::string name = LayerMask::LayerToName(layer);
        // One unnamed layer makes the whole list unusable, since leaving it out would change the
        // mask. An empty mask gives an empty list, not null.
        if (name.empty()) return nullptr;
        names.push_back(name);
    }
    return names;
}

}  // namespace

bool FieldCodec<LayerField>::Read(const Json& j, LayerField& v, std::vector<FieldError>& e, FieldContext& c,
                                  const std::string& p) {
    int layer = 0;
    if (j.is_string()) {
        if (!ReadName(j, layer, e, p)) return false;
    } else {
        if (!FieldCodec<int>::Read(j, layer, e, c, p)) return false;
        if (layer < 0 || layer >= kLayerCount)
            return detail::Fail(e, p, "layer " + std::to_string(layer) + " is outside 0..31");
    }
    v = layer;
    return true;
}

Json FieldCodec<LayerField>::Write(const LayerField& v, FieldContext&) {
    std::string name = LayerMask::LayerToName(v);
    // A layer without a name is written as its index, which Read accepts as a number.
    return name.empty() ? Json(v.index) : Json(name);
}

bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, std::vector<FieldError>& e, FieldContext& c,
                                 const std::string& p) {
    // A number is taken as the raw mask bits, not as a layer index: 5 selects layers 0 and 2.
    if (j.is_number()) {
        LayerMaskBits bits = 0;
        if (!FieldCodec<LayerMaskBits>::Read(j, bits, e, c, p)) return false;
        v = bits;
        return true;
    }
    if (j.is_string()) {
        if (j.get<std::string>() != "Everything")
            return detail::Fail(e, p, "expected a list of layer names or \"Everything\", got " + j.dump());
        v = LayerMask::Everything();
        return true;
    }
    if (j.is_object()) {
        auto allBut = j.find("allBut");
        // The size check rejects objects that hold other keys beside "allBut".
        if (j.size() != 1 || allBut == j.end())
            return detail::Fail(e, p, "expected {\"allBut\": [layer names]}, got " + j.dump());
        LayerMask excluded;
        if (!ReadNames(*allBut, excluded, e, p + "/allBut")) return false;
        // The complement also includes layers that have no name.
        v = ~excluded;
        return true;
    }
    return ReadNames(j, v, e, p);
}

Json FieldCodec<LayerMask>::Write(const LayerMask& v, FieldContext&) {
    if (v == LayerMask::Everything()) return "Everything";
    // The order goes from plain names to raw bits. A mask of everything except one named layer
    // fails here if it includes unnamed layers, but its complement has a name and is written as
    // "allBut". When both the mask and its complement contain an unnamed layer, only the number
    // can express it.
    if (Json names = NamesOf(v); !names.is_null()) return names;
    if (Json excluded = NamesOf(~v); !excluded.is_null()) return Json{{"allBut", excluded}};
    return v.bits();
}

}  // namespace Engine
