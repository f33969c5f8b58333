/*
 * Creates objects from templates and copies live objects, using one building path for both. A copy
 * is written by TreeWriter as a template document, read back as a Template and handed to Place,
 * which builds, parents, poses and activates it in that order. What the text can't hold, such as
 * references to objects outside the copied tree, travels beside it in TemplateLinks, filled while
 * writing and then passed to the builder.
 */
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Template.h"
#include "engine/resources/TemplateBuilder.h"

namespace Engine {

namespace {

// Local keeps the written values relative to the parent, World asks SetParent to keep world
// values, and Pose replaces position and rotation after parenting.
enum class Placement { Local, World, Pose };

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Returns null when the builder yields no root; other problems are logged and the object is still
// returned. Without a parent it goes into the current world.
GameObject* Place(const Template& original, const TemplateLinks* links, Transform* parent, Placement placement,
                  const Pose& pose) {
    World& world = parent ? *parent->world() : World::Current();
    TemplateBuilder builder(world, links);
    std::vector<FieldError> errors;
    GameObject* root = builder.Build(original, errors, parent);
    for (const FieldError& error : errors) Log::Error(original.Source() + ": " + error.ToString());
    if (!root) return nullptr;
    Transform* transform = root->transform();
    if (parent) transform->SetParent(parent, placement == Placement::World);
    if (placement == Placement::Pose) transform->SetPositionAndRotation(pose.position, pose.rotation);
    // Activation comes last so that whatever it sets off sees the final parent and pose.
    if (builder.RootActive()) root->SetActive(true);
    return root;
}

/// Writes live objects as a template document: objects inside the tree get ids "#0", "#1", ...
/// in hierarchy order; with links, outside objects and assets without a resource path are
/// recorded there so the copy can point at the same things.
class TreeWriter final : public FieldContext {
public:
    // Ids have to exist before Write runs, since a component may refer to an object further down
    // the tree. The right side of the assignment is evaluated before ids[o] inserts, so the top
    // object gets #0 and not #1.
    TreeWriter(const GameObject* top, TemplateLinks* links) : links(links) {
        top->VisitHierarchy([&](GameObject* o) {
            ids[o] = "#" + std::to_string(ids.size());
            return true;
        });
    }

    // Recurses over the tree; ids.at throws for an object the constructor didn't visit. worldPose
    // applies to this node alone, as children are written relative to their parent.
    Json Write(const GameObject* object, bool worldPose) {
        Json node = Json::object();
        node["name"] = object->name;
        node["id"] = ids.at(object);
        node["layer"] = object->layer();
        node["active"] = object->activeSelf();
        const Transform* transform = object->transform();
        node["position"] = Fields::WriteValue(worldPose ? transform->position() : transform->localPosition(), *this);
        node["rotation"] = Fields::WriteValue(worldPose ? transform->rotation() : transform->localRotation(), *this);
        node["scale"] = Fields::WriteValue(worldPose ? transform->lossyScale() : transform->localScale(), *this);
        Json components = Json::array();
        for (const auto& component : object->Components()) {
            if (component.get() == transform || component->IsMarkedForDestroy()) continue;
            const std::string& type = component->TypeName();
            if (type.empty()) {
                Log::Error("cannot copy a component of an unregistered type on '" + object->name + "'", object);
                continue;
            }
            Json entry = Json::object();
            entry["type"] = type;
            if (!component->enabled()) entry["enabled"] = false;
            std::vector<FieldError> unused;
            // Passing this writer as the context sends the component's object and asset references
            // through ObjectId and AssetPath.
            Fields fields(Fields::Mode::Write, entry, unused, *this);
            component->Describe(fields);
            components.push_back(std::move(entry));
        }
        if (!components.empty()) node["components"] = std::move(components);
        Json children = Json::array();
        for (Transform* child : transform->Children()) children.push_back(Write(child->gameObject(), false));
        if (!children.empty()) node["children"] = std::move(children);
        return node;
    }

    // Gives null for a null object, or for an outside one when there are no links. An outside
    // object with instance id 42 is recorded under the dumped JSON, so its key is "outside:42"
    // including the quotes.
    Json ObjectId(const GameObject* object) override {
        if (auto it = ids.find(object); it != ids.end()) return it->second;
        if (!links || !object) return nullptr;
        Json id = "outside:" + std::to_string(object->GetInstanceID());
        links->objects[id.dump()] = const_cast<GameObject*>(object);
        return id;
    }

    std::string AssetPath(const std::shared_ptr<const void>& asset) override {
        std::string path = FieldContext::AssetPath(asset);
        if (!path.empty() || !links || !asset) return path;
        // Numbered by the entries so far, so the first asset without a path becomes $asset:0.
        std::string token = "$asset:" + std::to_string(links->assets.size());
        links->assets[token] = asset;
        return token;
    }

private:
    std::unordered_map<const GameObject*, std::string> ids;
    TemplateLinks* links;
};

GameObject* Copy(const GameObject* original, Transform* parent, Placement placement, const Pose& pose) {
    if (!original) {
        Log::Error("Instantiate: the original object is null");
        return nullptr;
    }
    TemplateLinks links;
    TreeWriter writer(original, &links);
    // World values are needed where the old parent's offset would be lost. An original at local x
    // 1 under an unrotated, unscaled parent at x 10 is written at 11 for a copy without a parent,
    // and at 1 for a Local copy under a new one.
    Json document = writer.Write(original, !parent || placement != Placement::Local);
    std::vector<FieldError> errors;
    auto copy = Template::FromJsonUnchecked(document, "copy of '" + original->name + "'", errors);
    if (!copy) {
        for (const FieldError& error : errors) Log::Error("copy of '" + original->name + "': " + error.ToString());
        return nullptr;
    }
    return Place(*copy, &links, parent, placement, pose);
}

}  // namespace

GameObject* Instantiate(const Template& original, Transform* parent, bool worldPositionStays) {
    return Place(original, nullptr, parent, worldPositionStays ? Placement::World : Placement::Local, {});
}

GameObject* Instantiate(const Template& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    return Place(original, nullptr, parent, Placement::Pose, {position, rotation});
}

GameObject* Instantiate(const std::shared_ptr<const Template>& original, Transform* parent, bool worldPositionStays) {
    if (!original) {
        Log::Error("Instantiate: the template is null");
        return nullptr;
    }
    return Instantiate(*original, parent, worldPositionStays);
}

GameObject* Instantiate(const std::shared_ptr<const Template>& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the template is null");
        return nullptr;
    }
    return Instantiate(*original, position, rotation, parent);
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return Copy(original, parent, worldPositionStays ? Placement::World : Placement::Local, {});
}

GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    return Copy(original, parent, Placement::Pose, {position, rotation});
}

// Without links, references to objects outside the tree become null. The pose is local, and object
// must not be null.
Json ToTemplateJson(const GameObject* object) {
    TreeWriter writer(object, nullptr);
    return writer.Write(object, false);
}

}  // namespace Engine
