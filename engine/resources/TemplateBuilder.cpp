/*
 * Builds a template's object tree by recursion, then fills in component fields from a queue.
 * `BuildNode` creates objects, applies their settings, records ids in the scope of the document
 * that declares them, and queues a job for each declared component or matched override; `Build`
 * drains that queue once the tree is complete, so an id may refer to an object declared later.
 * Problems go through `Fail`, which maps them to a path in the outermost document, and the build
 * carries on past them. `root`, `enclosing` and `rootActive` are not reset, so each build needs a
 * fresh builder.
 */
#include "engine/resources/TemplateBuilder.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"

namespace Engine {

// Resolves the references met while one component's fields are read, using the ids of the document
// that declared those fields.
class TemplateBuilder::ScopeContext final : public FieldContext {
public:
    ScopeContext(const Scope& scope, const TemplateLinks* links) : scope(scope), links(links) {}

    GameObject* ResolveObject(const Json& id, std::string& error) override {
        // Ids are compared as JSON text, so the number 1 and the string "1" are different keys.
        // The document's own ids take precedence over the linked objects.
        std::string key = id.dump();
        if (auto it = scope.ids.find(key); it != scope.ids.end()) return it->second;
        if (links)
            if (auto it = links->objects.find(key); it != links->objects.end()) return it->second;
        error = "no object with id " + key + " in this template";
        return nullptr;
    }

    std::shared_ptr<const void> LoadAsset(const AssetType& type, const std::string& path, std::string& error) override {
        // Linked assets are handed back as the same shared object; the type's loader sees only
        // paths that `links` does not hold.
        if (links)
            if (auto it = links->assets.find(path); it != links->assets.end()) return it->second;
        return type.load(path, error);
    }

private:
    const Scope& scope;
    const TemplateLinks* links;
};

namespace {

// Spells out the cycle for a message, starting at the first occurrence of `path`: with A, B, C
// enclosing and B placed again, it gives "B -> C -> B".
std::string Chain(const std::vector<std::string>& enclosing, const std::string& path) {
    std::string chain;
    for (auto it = std::find(enclosing.begin(), enclosing.end(), path); it != enclosing.end(); ++it) chain += *it + " -> ";
    return chain + path;
}

}  // namespace

GameObject* TemplateBuilder::Build(const Template& original, std::vector<FieldError>& found, const Transform* placedUnder) {
    errors = &found;
    // Walking upwards while inserting at the front leaves the outermost instance first, the order
    // `Chain` prints.
    for (const Transform* t = placedUnder; t; t = t->parent())
        if (!t->gameObject()->templatePath.empty()) enclosing.insert(enclosing.begin(), t->gameObject()->templatePath);
    const std::string path = Resources::PathOf(&original);
    if (!path.empty() && std::find(enclosing.begin(), enclosing.end(), path) != enclosing.end()) {
        found.push_back({"", "template '" + path + "' cannot be built inside an instance of itself (" + Chain(enclosing, path) + ")"});
        return nullptr;
    }
    // `scopes` is a deque because jobs and callers keep references to its elements while nested
    // templates append more; a vector could move them.
    Scope& top = scopes.emplace_back();
    top.source = &original;
    enclosing.push_back(path);
    GameObject* object = BuildNode(original.Root(), top, nullptr);
    // When the root node itself places a template, `BuildNode` has already stored that template's
    // path here; the path of the template being built replaces it.
    object->templatePath = path;
    // Jobs run in the order they were queued, so a later job for the same component overwrites the
    // fields an earlier one set.
    for (const FieldJob& job : jobs) ReadFields(job);
    jobs.clear();
    return object;
}

GameObject* TemplateBuilder::Create(const std::string& name, Transform* parent) {
    GameObject* object = world.CreateObject(name, parent);
    if (!root) {
        // An inactive root keeps Awake and OnEnable back until every field has been read.
        root = object;
        root->SetActive(false);
    }
    return object;
}

GameObject* TemplateBuilder::BuildNode(const TemplateNode& node, Scope& scope, Transform* parent) {
    GameObject* object = nullptr;
    const std::string placedPath = node.placed ? Resources::PathOf(node.placed.get()) : std::string();
    // An empty path takes no part in the cycle check. A refused placement becomes a plain object
    // that keeps the node's settings and children, while its component and descendant overrides
    // are skipped.
    if (!placedPath.empty() && std::find(enclosing.begin(), enclosing.end(), placedPath) != enclosing.end()) {
        Fail(scope, node.jsonPath + "/template", "template '" + placedPath + "' cannot be built inside an instance of itself (" +
                                                     Chain(enclosing, placedPath) + ")");
        object = Create(node.settings.name.value_or("GameObject"), parent);
        Apply(object, node.settings);
    } else if (node.placed) {
        Scope& inner = scopes.emplace_back();
        inner.source = node.placed.get();
        // A nested scope inherits the outermost placing path, so an error two templates deep still
        // points into the document being built. A placement at the root has the path "", which
        // would mark the scope as the outermost one, so "/" stands in.
        inner.placedAt = scope.placedAt.empty() ? (node.jsonPath.empty() ? "/" : node.jsonPath) : scope.placedAt;
        enclosing.push_back(placedPath);
        object = BuildNode(node.placed->Root(), inner, parent);
        // Popped before the node's own children are built, so a child or sibling may place the
        // same template again.
        enclosing.pop_back();
        object->templatePath = placedPath;
        Apply(object, node.settings);
        // Overrides use the outer `scope`: their references are looked up among the ids of the
        // placing document, not those of the placed one.
        Override(object, node.components, scope);
        // This runs before `node.children` are added, so a name path is searched among the placed
        // template's own objects.
        for (const TemplateDescendantOverride& descendant : node.descendants) {
            Transform* target = object->transform()->Find(descendant.namePath);
            if (!target) {
                Fail(scope, descendant.jsonPath, "template '" + node.placedPath + "' has no descendant '" +
                                                     descendant.namePath + "'");
                continue;
            }
            Apply(target->gameObject(), descendant.settings);
            Override(target->gameObject(), descendant.components, scope);
        }
    } else {
        // A node whose template could not be placed still gets an object, so the rest builds.
        object = Create(node.settings.name.value_or("GameObject"), parent);
        Apply(object, node.settings);
        for (const TemplateComponent& declared : node.components) {
            Component* component = object->AddComponent(declared.type->name);
            if (!component) continue;
            if (declared.enabled) component->SetEnabled(*declared.enabled);
            jobs.push_back({component, &declared, &scope});
        }
    }
    for (const TemplateNode& child : node.children) BuildNode(child, scope, object->transform());
    // A placed instance can be registered twice, under its root's id in the inner scope and under
    // the placing node's id here.
    if (!node.id.empty()) scope.ids[node.id] = object;
    return object;
}

void TemplateBuilder::Apply(GameObject* object, const TemplateObjectSettings& settings) {
    if (settings.name) object->name = *settings.name;
    if (settings.layer) object->SetLayer(*settings.layer);
    Transform* transform = object->transform();
    if (settings.position) transform->SetLocalPosition(*settings.position);
    if (settings.rotation) transform->SetLocalRotation(*settings.rotation);
    if (settings.scale) transform->SetLocalScale(*settings.scale);
    // The root has to stay inactive during the build, so its wanted state is only remembered. With
    // a template placed at the root, the placing node is applied last and its value wins.
    if (settings.active) {
        if (object == root) rootActive = *settings.active;
        else object->SetActive(*settings.active);
    }
}

void TemplateBuilder::Override(GameObject* object, const std::vector<TemplateComponent>& overrides, Scope& scope) {
    for (const TemplateComponent& declared : overrides) {
        const auto& components = object->Components();
        // The exact dynamic type must match, so a derived component does not satisfy an override
        // for its base. With several of one type, the first is changed.
        auto match = std::find_if(components.begin(), components.end(),
                                  [&](const auto& c) { return std::type_index(typeid(*c)) == declared.type->type; });
        if (match == components.end()) {
            Fail(scope, declared.jsonPath, "object '" + object->name + "' has no " + declared.type->name + " component");
            continue;
        }
        if (declared.enabled) (*match)->SetEnabled(*declared.enabled);
        jobs.push_back({match->get(), &declared, &scope});
    }
}

// Errors are gathered locally and then passed to `Fail` for their final path. An exception from
// `Describe` becomes an error too, so the remaining jobs still run.
void TemplateBuilder::ReadFields(const FieldJob& job) {
    const TemplateComponent& declared = *job.declared;
    ScopeContext context(*job.scope, links);
    std::vector<FieldError> found;
    std::vector<std::string> described;
    Fields fields(declared.fields, found, context, declared.jsonPath);
    fields.CollectNames(&described);
    try {
        job.component->Describe(fields);
    } catch (const std::exception& e) {
        found.push_back({declared.jsonPath, "reading the fields of " + declared.type->name + " failed: " + e.what()});
    }
    // `Describe` asks for the fields it knows, so a misspelled key would go unnoticed; comparing
    // the document's keys with the collected names reports it.
    for (auto it = declared.fields.begin(); it != declared.fields.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || key == "enabled") continue;
        if (std::find(described.begin(), described.end(), key) == described.end())
            found.push_back({declared.jsonPath + "/" + key, declared.type->name + " has no field '" + key + "'"});
    }
    for (FieldError& error : found) Fail(*job.scope, error.path, std::move(error.message));
}

// For a template placed at "/children/2", a problem at its "/children/0" is reported at
// "/children/2", with the inner source and path moved into the message.
void TemplateBuilder::Fail(const Scope& scope, const std::string& path, std::string message) {
    if (scope.placedAt.empty()) errors->push_back({path, std::move(message)});
    else errors->push_back({scope.placedAt, "in " + scope.source->Source() + " at " + path + ": " + message});
}

}  // namespace Engine
