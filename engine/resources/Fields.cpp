/*
 * Supplies the default context for reading and writing fields, the setup of a Fields object, and
 * the reading of rotations and colours. A Fields object hands its context and error list to the
 * codec of the field's type. The two readers here assign only after their input has passed its
 * checks, and otherwise add an error with the path of the value.
 */
#include "engine/resources/Fields.h"

#include <cstdlib>

#include "engine/core/Math.h"
#include "engine/resources/Resources.h"

namespace Engine {

GameObject* FieldContext::ResolveObject(const Json&, std::string& error) {
    error = "object references are only allowed inside templates";
    return nullptr;
}

// A null id makes the reference codecs write null, the counterpart of refusing references on
// reading.
Json FieldContext::ObjectId(const GameObject*) { return nullptr; }

std::shared_ptr<const void> FieldContext::LoadAsset(const AssetType& type, const std::string& path, std::string& error) {
    return type.load(path, error);
}

std::string FieldContext::AssetPath(const std::shared_ptr<const void>& asset) { return Resources::PathOf(asset.get()); }

Fields::Fields(Mode mode, Json& node, std::vector<FieldError>& errors, FieldContext& context, std::string path)
    : mode(mode), writeNode(mode == Mode::Write ? &node : nullptr), readNode(&node), errors(errors), context(context),
      path(std::move(path)) {
    // A node that is not yet an object, such as a fresh null, is replaced so fields can be stored
    // by name; an existing object keeps its other keys.
    if (mode == Mode::Write && !node.is_object()) node = Json::object();
}

Fields::Fields(const Json& node, std::vector<FieldError>& errors, FieldContext& context, std::string path)
    : mode(Mode::Read), readNode(&node), errors(errors), context(context), path(std::move(path)) {}

void Fields::AddError(std::string_view name, std::string message) {
    errors.push_back({path + "/" + std::string(name), std::move(message)});
}

bool FieldCodec<glm::quat>::Read(const Json& j, glm::quat& v, std::vector<FieldError>& e, FieldContext&,
                                 const std::string& p) {
    if (j.is_object() && j.contains("euler")) {
        float degrees[3];
        if (!detail::ReadFloats<3>(j["euler"], degrees, e, p + "/euler")) return false;
        v = Math::Euler(degrees[0], degrees[1], degrees[2]);
        return true;
    }
    // Content stores x, y, z, w, while the glm constructor below takes w first.
    float xyzw[4];
    if (!detail::ReadFloats<4>(j, xyzw, e, p)) return false;
    // The length in double: squares of large float components overflow a float.
    glm::dquat q(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    // Normalising divides by the length, so a near-zero one is refused; [0, 0, 0, 2] passes and
    // becomes [0, 0, 0, 1].
    if (glm::length(q) < 1e-6) return detail::Fail(e, p, "rotation quaternion has zero length");
    v = glm::quat(glm::normalize(q));
    return true;
}

bool FieldCodec<Color>::Read(const Json& j, Color& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
    if (j.is_string()) {
        std::string text = j.get<std::string>();
        bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                   text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex) return detail::Fail(e, p, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + text + "\"");
        // The digits were checked above, so strtol meets only valid hex; "#FF8000" gives 1,
        // 128/255 (about 0.5), 0 and an alpha of 1.
        auto channel = [&](std::size_t at) { return static_cast<float>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
        v = Color(channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f);
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        float rgb[3];
        if (!detail::ReadFloats<3>(j, rgb, e, p)) return false;
        v = Color(rgb[0], rgb[1], rgb[2], 1.0f);
        return true;
    }
    float rgba[4];
    if (!detail::ReadFloats<4>(j, rgba, e, p)) return false;
    v = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

}  // namespace Engine
