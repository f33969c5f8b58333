#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Resources.h"

namespace Engine {

class GameObject;
class Template;
class Transform;

/// What a node, a placed instance or a descendant override sets on its object; unset values
/// keep what the object already has (a new object's defaults, or the placed template's values).
struct TemplateObjectSettings {
    std::optional<std::string> name;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<glm::vec3> position;  ///< local
    std::optional<glm::quat> rotation;  ///< local
    std::optional<glm::vec3> scale;     ///< local
};

/// A component of a node (added), or a component override of a placed instance (found by type).
struct TemplateComponent {
    const ComponentRegistry::Entry* type = nullptr;
    std::optional<bool> enabled;
    Json fields;           ///< read through the component's `Describe`; "type" and "enabled" are not fields
    std::string jsonPath;  ///< where the component's object is in the document, for messages
};

/// Changes a placed instance makes to one of the placed template's descendants, found by a
/// '/'-separated name path below the instance root.
struct TemplateDescendantOverride {
    std::string namePath;
    TemplateObjectSettings settings;
    std::vector<TemplateComponent> components;
    std::string jsonPath;
};

/// One object of a template: either a plain node with its own components, or a placed instance
/// of another template with overrides.
struct TemplateNode {
    std::string jsonPath;  ///< "" for the root, "/children/2" and so on below it
    std::string id;        ///< canonical id (its JSON text), "" when it has none
    TemplateObjectSettings settings;
    std::vector<TemplateComponent> components;  ///< plain: added in order; placed: overrides by type
    std::vector<TemplateNode> children;         ///< placed: added after the placed template's own
    std::shared_ptr<const Template> placed;
    std::string placedPath;
    std::vector<TemplateDescendantOverride> descendants;
};

/// A template ("prefab"): a tree of objects with components, loaded from a JSON document whose
/// format is described in docs/content-format.md. Immutable once loaded; `Instantiate` builds
/// live objects from it. Loading checks everything a build would meet, by a trial build in a
/// scratch world, so a template that loads instantiates without errors.
class Template {
public:
    /// Reads and checks a document. `source` names it in messages (a file name or a label).
    /// Returns null when anything is wrong; `errors` gets every problem with its JSON path.
    static std::shared_ptr<const Template> FromJson(const Json& document, std::string source,
                                                    std::vector<FieldError>& errors);
    /// As `FromJson` without the trial build; for documents written from live objects.
    static std::shared_ptr<const Template> FromJsonUnchecked(const Json& document, std::string source,
                                                             std::vector<FieldError>& errors);

    const std::string& Source() const { return source; }
    const TemplateNode& Root() const { return root; }
    /// Objects one instance creates, nested templates included.
    int ObjectCount() const { return objectCount; }
    /// Levels of parent and child in one instance, nested templates included (1: the root alone).
    int Depth() const { return depth; }

    /// How layer names in templates become layer numbers (set by the physics layer table).
    /// Without it, only numbers are accepted.
    static void SetLayerNames(std::function<std::optional<int>(std::string_view name)> nameToLayer);

private:
    friend struct ResourceLoader<Template>;
    enum class ParseResult { Clean, Faulty, TooLarge };
    static ParseResult Parse(Template& into, const Json& document, std::vector<FieldError>& errors);
    static bool TrialBuild(const Template& t, std::vector<FieldError>& errors);
    static bool ParseAndTry(Template& t, const Json& document, std::vector<FieldError>& errors);

    std::string source;
    TemplateNode root;
    int objectCount = 0;
    int depth = 0;
};

/// Templates are ".json" documents with "$type": "Template".
template <>
struct ResourceLoader<Template> {
    static std::vector<std::string> Extensions() { return {".json"}; }
    static std::shared_ptr<Template> Load(const ResourceFile& source, std::vector<FieldError>& errors);
};

/// Builds a live copy of the template in the parent's world (the current world without one).
/// All objects and components are created first, then every field is read (so references may
/// point forward), then objects active in the hierarchy get Awake and OnEnable in hierarchy
/// order. With `worldPositionStays` the template's root pose is taken as a world pose; otherwise
/// as a pose relative to `parent`. A template is never built inside an instance of itself (a
/// level that places the scene that loads levels): that gives null, or a placed template left
/// out, with an error.
GameObject* Instantiate(const Template& original, Transform* parent = nullptr, bool worldPositionStays = false);
/// As above, with the root placed at a world position and rotation.
GameObject* Instantiate(const Template& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
/// Null (with an error) for a null template.
GameObject* Instantiate(const std::shared_ptr<const Template>& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const std::shared_ptr<const Template>& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);

/// Copies a live object and its descendants: each is written out through `Describe` and read
/// back. References into the copied tree point to the copies; references to other objects and
/// to assets are kept as they are. State that `Describe` does not list is not copied. Without a
/// parent, or with `worldPositionStays`, the copy keeps the original's world pose.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);

/// The document a live object and its descendants write out as (object ids "#0", "#1", ... in
/// hierarchy order); references outside the tree and assets not loaded from the resource tree
/// are written as null.
Json ToTemplateJson(const GameObject* object);

}  // namespace Engine
