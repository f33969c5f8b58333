#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resources/Template.h"

namespace Engine {

class Component;
class GameObject;
class World;

/// What a document written from live objects refers to outside itself: objects by their
/// canonical id and assets by a placeholder path.
struct TemplateLinks {
    std::unordered_map<std::string, GameObject*> objects;
    std::unordered_map<std::string, std::shared_ptr<const void>> assets;
};

/// Turns a template into live objects in two passes: first every object and component of the
/// whole tree (nested templates included), with the root inactive so nothing wakes up; then
/// every component's fields, in hierarchy order, each placed template's own fields before the
/// overrides of the template that places it. Activating the root is left to the caller.
class TemplateBuilder {
public:
    explicit TemplateBuilder(World& world, const TemplateLinks* links = nullptr) : world(world), links(links) {}

    /// The root of the new tree, inactive; problems are appended to `errors`. `placedUnder` is
    /// where the caller will put it: a template is not built inside an instance of itself (it
    /// would go on building itself), so that gives null with an error.
    GameObject* Build(const Template& original, std::vector<FieldError>& errors, const Transform* placedUnder = nullptr);
    /// Whether the root is meant to be active once it has been placed.
    bool RootActive() const { return rootActive; }

private:
    struct Scope {
        const Template* source = nullptr;
        std::string placedAt;  ///< path of the placing node in the outermost document; "" for it
        std::unordered_map<std::string, GameObject*> ids;
    };
    struct FieldJob {
        Component* component;
        const TemplateComponent* declared;
        Scope* scope;
    };
    class ScopeContext;

    GameObject* BuildNode(const TemplateNode& node, Scope& scope, Transform* parent);
    GameObject* Create(const std::string& name, Transform* parent);
    void Apply(GameObject* object, const TemplateObjectSettings& settings);
    void Override(GameObject* object, const std::vector<TemplateComponent>& overrides, Scope& scope);
    void ReadFields(const FieldJob& job);
    void Fail(const Scope& scope, const std::string& path, std::string message);

    World& world;
    const TemplateLinks* links;
    std::vector<FieldError>* errors = nullptr;
    std::deque<Scope> scopes;
    std::vector<FieldJob> jobs;
    std::vector<std::string> enclosing;  ///< resource paths of the instances around the node being built
    GameObject* root = nullptr;
    bool rootActive = true;
};

}  // namespace Engine
