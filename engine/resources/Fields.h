#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Color.h"
#include "engine/core/Enum.h"
#include "engine/core/Ref.h"

namespace Engine {

/// JSON that keeps keys in insertion order, so saved records list fields in declaration order.
using Json = nlohmann::ordered_json;

/// One problem found while reading fields: where (a JSON-pointer-like path) and what.
struct FieldError {
    std::string path;
    std::string message;
    std::string ToString() const { return path.empty() ? message : path + ": " + message; }
};

class GameObject;

/// A resource type seen through `Resources` without knowing it: how field reading loads an asset
/// field of any type by path. `AssetTypeOf<T>()` (defined with `Resources`) gives the one for T.
struct AssetType {
    const std::type_info& type;
    /// Loads (or finds in the cache) the asset at a resource path; null with `error` set.
    std::shared_ptr<const void> (*load)(const std::string& path, std::string& error);
};
template <class T>
const AssetType& AssetTypeOf();

/// What reading or writing fields needs beyond plain values: references to objects of the same
/// template, and assets by resource path. The default refuses object references and loads assets
/// through `Resources`.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    /// An object reference in the document (`{"ref": id}`) to a live object, or nullptr with `error` set.
    virtual GameObject* ResolveObject(const Json& id, std::string& error);
    /// The id that names `object` in the document being written (null when it has none).
    virtual Json ObjectId(const GameObject* object);
    /// Loads an asset by resource path (see `Resources`).
    virtual std::shared_ptr<const void> LoadAsset(const AssetType& type, const std::string& path, std::string& error);
    /// The resource path an asset was loaded from ("" if unknown).
    virtual std::string AssetPath(const std::shared_ptr<const void>& asset);
};

template <class T, class = void>
struct FieldCodec;

/// The one description of a type's serialised fields. A serialised type implements
/// `void Describe(Engine::Fields& f)` and calls `f("name", member)` for each field in declaration
/// order. Reading leaves a missing field at its current (default) value and reports a field of the
/// wrong type, leaving it unchanged; unknown keys are ignored.
class Fields {
public:
    enum class Mode { Read, Write };

    Fields(Mode mode, Json& node, std::vector<FieldError>& errors, FieldContext& context, std::string path = "");
    /// Reading only: the document is never modified.
    Fields(const Json& node, std::vector<FieldError>& errors, FieldContext& context, std::string path = "");

    template <class T>
    Fields& operator()(std::string_view name, T& value);

    bool IsReading() const { return mode == Mode::Read; }
    bool IsWriting() const { return mode == Mode::Write; }
    FieldContext& Context() { return context; }
    const std::string& Path() const { return path; }
    void AddError(std::string_view name, std::string message);
    /// Collects every field name described from here on, so callers can find keys no field
    /// claimed (templates report them as likely typos).
    void CollectNames(std::vector<std::string>* names) { describedNames = names; }

    /// Reads or writes a whole value at a path, with errors under that path.
    template <class T>
    static bool ReadValue(const Json& json, T& value, std::vector<FieldError>& errors, FieldContext& context,
                          const std::string& path);
    template <class T>
    static Json WriteValue(const T& value, FieldContext& context);

private:
    Mode mode;
    Json* writeNode = nullptr;   ///< writing: the object fields are written into
    const Json* readNode;        ///< reading: the object fields are read from
    std::vector<FieldError>& errors;
    FieldContext& context;
    std::string path;
    std::vector<std::string>* describedNames = nullptr;
};

template <class T>
concept Describable = requires(T& t, Fields& f) { t.Describe(f); };

// --- codecs ----------------------------------------------------------------------------------
// Each codec has Read(json, value, errors, context, path) -> bool and Write(value, context) -> Json.
// Read assigns only on success, so a bad value leaves the default in place.

namespace detail {
inline std::string JsonTypeName(const Json& j) { return j.type_name(); }
inline bool Fail(std::vector<FieldError>& errors, const std::string& path, std::string message) {
    errors.push_back({path, std::move(message)});
    return false;
}
/// Whether a JSON number is finite and within the range of the floating-point type `T`.
template <class T>
bool FitsFloat(const Json& j) {
    const double d = j.get<double>();
    return std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}
template <class T>
std::string DoesNotFit(const Json& j) {
    return "number " + j.dump() + " does not fit a " + (sizeof(T) == sizeof(float) ? "float" : "double");
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        if (!j.is_boolean()) return detail::Fail(e, p, "expected a boolean, got " + detail::JsonTypeName(j));
        v = j.get<bool>();
        return true;
    }
    static Json Write(const bool& v, FieldContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        if (j.is_number_integer()) {
            auto wide = j.get<std::int64_t>();
            if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
                return detail::Fail(e, p, "integer out of range");
            if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (wide > 0 && static_cast<std::uint64_t>(wide) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return detail::Fail(e, p, "integer " + std::to_string(wide) + " out of range");
            v = static_cast<T>(wide);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (d != std::trunc(d)) return detail::Fail(e, p, "expected an integer, got " + j.dump());
            // Compared as doubles before converting: converting one out of range is undefined.
            if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
                return detail::Fail(e, p, "integer " + j.dump() + " out of range");
            v = static_cast<T>(d);
            return true;
        }
        return detail::Fail(e, p, "expected an integer, got " + detail::JsonTypeName(j));
    }
    static Json Write(const T& v, FieldContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const Json& j, T& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        if (!j.is_number()) return detail::Fail(e, p, "expected a number, got " + detail::JsonTypeName(j));
        if (!detail::FitsFloat<T>(j)) return detail::Fail(e, p, detail::DoesNotFit<T>(j));
        v = static_cast<T>(j.get<double>());
        return true;
    }
    static Json Write(const T& v, FieldContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        if (!j.is_string()) return detail::Fail(e, p, "expected a string, got " + detail::JsonTypeName(j));
        v = j.get<std::string>();
        return true;
    }
    static Json Write(const std::string& v, FieldContext&) { return v; }
};

/// Enumerations with a name table are written by member name; a number is accepted on reading.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Json& j, E& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        if constexpr (HasEnumTable<E>) {
            if (j.is_string()) {
                auto found = EnumFromName<E>(j.get<std::string>());
                if (!found) return detail::Fail(e, p, "unknown member '" + j.get<std::string>() + "'");
                v = *found;
                return true;
            }
        }
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<std::int64_t>());
            return true;
        }
        return detail::Fail(e, p, "expected an enumeration member, got " + detail::JsonTypeName(j));
    }
    static Json Write(const E& v, FieldContext&) {
        if constexpr (HasEnumTable<E>) {
            std::string_view name = EnumName(v);
            if (!name.empty()) return std::string(name);
        }
        return static_cast<std::int64_t>(v);
    }
};

namespace detail {
template <std::size_t N>
bool ReadFloats(const Json& j, float* out, std::vector<FieldError>& e, const std::string& p) {
    if (!j.is_array() || j.size() != N)
        return Fail(e, p, "expected an array of " + std::to_string(N) + " numbers, got " + j.dump());
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!j[i].is_number()) return Fail(e, p, "expected an array of " + std::to_string(N) + " numbers, got " + j.dump());
        if (!FitsFloat<float>(j[i])) return Fail(e, p + "/" + std::to_string(i), DoesNotFit<float>(j[i]));
        values[i] = static_cast<float>(j[i].get<double>());
    }
    for (std::size_t i = 0; i < N; ++i) out[i] = values[i];
    return true;
}
}  // namespace detail

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Read(const Json& j, V& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        float values[N];
        if (!detail::ReadFloats<N>(j, values, e, p)) return false;
        for (glm::length_t i = 0; i < N; ++i) v[i] = values[i];
        return true;
    }
    static Json Write(const V& v, FieldContext&) {
        Json out = Json::array();
        for (glm::length_t i = 0; i < N; ++i) out.push_back(v[i]);
        return out;
    }
};

namespace detail {
template <std::size_t N>
bool ReadInts(const Json& j, int* out, std::vector<FieldError>& e, const std::string& p) {
    bool shaped = j.is_array() && j.size() == N;
    for (std::size_t i = 0; shaped && i < N; ++i) shaped = j[i].is_number_integer();
    if (!shaped) return Fail(e, p, "expected an array of " + std::to_string(N) + " integers, got " + j.dump());
    FieldContext plain;
    for (std::size_t i = 0; i < N; ++i)
        if (!FieldCodec<int>::Read(j[i], out[i], e, plain, p + "/" + std::to_string(i))) return false;
    return true;
}
}  // namespace detail

template <>
struct FieldCodec<glm::ivec2> {
    static bool Read(const Json& j, glm::ivec2& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        int values[2];
        if (!detail::ReadInts<2>(j, values, e, p)) return false;
        v = {values[0], values[1]};
        return true;
    }
    static Json Write(const glm::ivec2& v, FieldContext&) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<glm::ivec3> {
    static bool Read(const Json& j, glm::ivec3& v, std::vector<FieldError>& e, FieldContext&, const std::string& p) {
        int values[3];
        if (!detail::ReadInts<3>(j, values, e, p)) return false;
        v = {values[0], values[1], values[2]};
        return true;
    }
    static Json Write(const glm::ivec3& v, FieldContext&) { return Json::array({v.x, v.y, v.z}); }
};

/// Rotations are written as [x, y, z, w]; on reading, {"euler": [x, y, z]} in degrees is accepted too.
template <>
struct FieldCodec<glm::quat> {
    static bool Read(const Json& j, glm::quat& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const glm::quat& v, FieldContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};

/// Colours are [r, g, b, a] (a may be left out) or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const Color& v, FieldContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& v, std::vector<FieldError>& e, FieldContext& c,
                     const std::string& p) {
        if (!j.is_array()) return detail::Fail(e, p, "expected an array, got " + detail::JsonTypeName(j));
        std::vector<T> items(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i)
            ok = FieldCodec<T>::Read(j[i], items[i], e, c, p + "/" + std::to_string(i)) && ok;
        // Elements that failed keep their defaults; the list keeps its length so indices hold.
        v = std::move(items);
        return ok;
    }
    static Json Write(const std::vector<T>& v, FieldContext& c) {
        Json out = Json::array();
        for (const T& item : v) out.push_back(FieldCodec<T>::Write(item, c));
        return out;
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static bool Read(const Json& j, std::array<T, N>& v, std::vector<FieldError>& e, FieldContext& c,
                     const std::string& p) {
        if (!j.is_array() || j.size() != N)
            return detail::Fail(e, p, "expected an array of " + std::to_string(N) + " items");
        bool ok = true;
        for (std::size_t i = 0; i < N; ++i) ok = FieldCodec<T>::Read(j[i], v[i], e, c, p + "/" + std::to_string(i)) && ok;
        return ok;
    }
    static Json Write(const std::array<T, N>& v, FieldContext& c) {
        Json out = Json::array();
        for (const T& item : v) out.push_back(FieldCodec<T>::Write(item, c));
        return out;
    }
};

/// Nested plain records: a JSON object of their own fields.
template <class T>
struct FieldCodec<T, std::enable_if_t<Describable<T> && !std::is_base_of_v<Object, T>>> {
    static bool Read(const Json& j, T& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p) {
        if (!j.is_object()) return detail::Fail(e, p, "expected an object, got " + detail::JsonTypeName(j));
        std::size_t before = e.size();
        Fields fields(j, e, c, p);
        v.Describe(fields);
        return e.size() == before;
    }
    static Json Write(const T& v, FieldContext& c) {
        Json out = Json::object();
        std::vector<FieldError> unused;
        Fields fields(Fields::Mode::Write, out, unused, c);
        const_cast<T&>(v).Describe(fields);
        return out;
    }
};

/// References to objects of the same template: {"ref": id}, or null for none; {"ref": id, "path":
/// "Child/Grandchild"} names a descendant of that object by name. A reference to a component type
/// resolves to the first such component on the referenced object.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Read(const Json& j, Ref<T>& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const Ref<T>& v, FieldContext& c);
};

/// References to an interface that a component implements: written like a component reference;
/// resolves to the first component on the referenced object that implements it.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<!std::is_base_of_v<Object, T> && std::is_polymorphic_v<T>>> {
    static bool Read(const Json& j, Ref<T>& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p);
    static Json Write(const Ref<T>& v, FieldContext& c);
};

/// Assets by resource path (a string), or null for none.
template <class T>
struct FieldCodec<std::shared_ptr<const T>> {
    static bool Read(const Json& j, std::shared_ptr<const T>& v, std::vector<FieldError>& e, FieldContext& c,
                     const std::string& p) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return detail::Fail(e, p, "expected a resource path, got " + detail::JsonTypeName(j));
        std::string error;
        auto asset = c.LoadAsset(AssetTypeOf<T>(), j.get<std::string>(), error);
        if (!asset) return detail::Fail(e, p, error.empty() ? "cannot load '" + j.get<std::string>() + "'" : error);
        v = std::static_pointer_cast<const T>(asset);
        return true;
    }
    static Json Write(const std::shared_ptr<const T>& v, FieldContext& c) {
        if (!v) return nullptr;
        std::string path = c.AssetPath(std::static_pointer_cast<const void>(v));
        return path.empty() ? Json(nullptr) : Json(path);
    }
};

// --- Fields ----------------------------------------------------------------------------------

template <class T>
Fields& Fields::operator()(std::string_view name, T& value) {
    if (describedNames) describedNames->emplace_back(name);
    if (mode == Mode::Write) {
        (*writeNode)[std::string(name)] = FieldCodec<std::remove_cv_t<T>>::Write(value, context);
    } else if (readNode->is_object()) {
        auto it = readNode->find(name);
        if (it != readNode->end())
            FieldCodec<std::remove_cv_t<T>>::Read(*it, value, errors, context, path + "/" + std::string(name));
    }
    return *this;
}

template <class T>
bool Fields::ReadValue(const Json& json, T& value, std::vector<FieldError>& errors, FieldContext& context,
                       const std::string& path) {
    return FieldCodec<T>::Read(json, value, errors, context, path);
}

template <class T>
Json Fields::WriteValue(const T& value, FieldContext& context) {
    return FieldCodec<T>::Write(value, context);
}

}  // namespace Engine

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"

namespace Engine::detail {
/// The object a `{"ref": id, "path": ...}` reference names, or null with an error added.
inline GameObject* ResolveReferencedObject(const Json& j, std::vector<FieldError>& e, FieldContext& c,
                                           const std::string& p) {
    if (!j.is_object() || !j.contains("ref")) {
        Fail(e, p, "expected an object reference {\"ref\": id} or null, got " + j.dump());
        return nullptr;
    }
    std::string error;
    GameObject* object = c.ResolveObject(j["ref"], error);
    if (!object) {
        Fail(e, p, error);
        return nullptr;
    }
    if (auto path = j.find("path"); path != j.end()) {
        if (!path->is_string()) {
            Fail(e, p + "/path", "expected a name path, got " + path->dump());
            return nullptr;
        }
        Transform* descendant = object->transform()->Find(path->get<std::string>());
        if (!descendant) {
            Fail(e, p + "/path", "object " + j["ref"].dump() + " has no descendant '" + path->get<std::string>() + "'");
            return nullptr;
        }
        object = descendant->gameObject();
    }
    return object;
}
}  // namespace Engine::detail

template <class T>
bool Engine::FieldCodec<Engine::Ref<T>, std::enable_if_t<std::is_base_of_v<Engine::Object, T>>>::Read(
    const Json& j, Ref<T>& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    GameObject* object = detail::ResolveReferencedObject(j, e, c, p);
    if (!object) return false;
    if constexpr (std::is_same_v<T, GameObject>) {
        v = Ref<T>(object);
    } else {
        T* target = nullptr;
        if constexpr (std::is_same_v<T, Transform>) target = object->transform();
        else target = object->GetComponent<T>();
        if (!target) return detail::Fail(e, p, "object " + j["ref"].dump() + " has no component of the referenced type");
        v = Ref<T>(target);
    }
    return true;
}

template <class T>
bool Engine::FieldCodec<Engine::Ref<T>,
                        std::enable_if_t<!std::is_base_of_v<Engine::Object, T> && std::is_polymorphic_v<T>>>::Read(
    const Json& j, Ref<T>& v, std::vector<FieldError>& e, FieldContext& c, const std::string& p) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    GameObject* object = detail::ResolveReferencedObject(j, e, c, p);
    if (!object) return false;
    for (const auto& component : object->Components()) {
        if (component->IsMarkedForDestroy()) continue;
        if (T* target = dynamic_cast<T*>(component.get())) {
            v = Ref<T>(target, component.get());
            return true;
        }
    }
    return detail::Fail(e, p, "object " + j["ref"].dump() + " has no component of the referenced type");
}

template <class T>
Engine::Json Engine::FieldCodec<Engine::Ref<T>,
                                std::enable_if_t<!std::is_base_of_v<Engine::Object, T> && std::is_polymorphic_v<T>>>::Write(
    const Ref<T>& v, FieldContext& c) {
    if (!v) return nullptr;
    const auto* component = dynamic_cast<const Component*>(v.Owner());
    if (!component) return nullptr;
    Json id = c.ObjectId(component->gameObject());
    if (id.is_null()) return nullptr;
    return Json{{"ref", id}};
}

template <class T>
Engine::Json Engine::FieldCodec<Engine::Ref<T>, std::enable_if_t<std::is_base_of_v<Engine::Object, T>>>::Write(
    const Ref<T>& v, FieldContext& c) {
    if (!v) return nullptr;
    const GameObject* object = nullptr;
    if constexpr (std::is_same_v<T, GameObject>) object = v.get();
    else object = v->gameObject();
    Json id = c.ObjectId(object);
    if (id.is_null()) return nullptr;
    return Json{{"ref", id}};
}
