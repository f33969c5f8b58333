/*
 * Bridges names and JSON to live engine objects for the bakes. The type-driven helpers run a
 * component's own Describe: in write mode on a throwaway object to learn its field names, in read
 * mode to fill its settings. The resulting name set is what the key filter takes, so a bake
 * follows the registered types without a field list of its own.
 */
#include "tools/voxelbake/BakeSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Resources.h"

namespace Game::VoxelBake {

bool LoadMesh(const std::string& name, std::shared_ptr<const Engine::Mesh>& mesh, std::string& error) {
    // Primitive names are tried first, so a resource whose path equals one is not reached by this
    // function.
    if (auto primitive = Engine::EnumFromName<Engine::PrimitiveType>(name)) {
        mesh = Engine::Mesh::CreatePrimitive(*primitive);
        return true;
    }
    std::vector<std::string> errors;
    mesh = Engine::Resources::TryLoad<Engine::Mesh>(name, errors);
    if (mesh) return true;
    error = errors.empty() ? "cannot load mesh '" + name + "'" : errors.front();
    return false;
}

std::set<std::string> DescribedFields(Engine::World& world, const std::string& typeName) {
    std::set<std::string> names;
    if (!Engine::ComponentRegistry::Find(typeName)) return names;
    Engine::GameObject* probe = world.CreateObject("Probe");
    probe->SetActive(false);
    Engine::Component* component = probe->AddComponent(typeName);
    if (component) {
        Engine::Json out = Engine::Json::object();
        std::vector<Engine::FieldError> unused;
        Engine::FieldContext context;
        Engine::Fields fields(Engine::Fields::Mode::Write, out, unused, context);
        std::vector<std::string> collected;
        fields.CollectNames(&collected);
        component->Describe(fields);
        names.insert(collected.begin(), collected.end());
    }
    // The probe lives in the caller's world, so it is removed again; the names are already copied
    // out.
    world.DestroyImmediate(probe);
    return names;
}

void ReadPlainSettings(Engine::Component& component, const Engine::Json& fields, const std::vector<std::string>& skipped,
                       const std::string& where, std::vector<std::string>& errors) {
    Engine::Json plain = fields;
    for (const std::string& key : skipped) plain.erase(key);
    std::vector<Engine::FieldError> problems;
    Engine::FieldContext context;
    Engine::Fields reader(plain, problems, context, where);
    component.Describe(reader);
    for (const auto& problem : problems) errors.push_back(problem.ToString());
}

void KeepDescribedFields(Engine::Json& component, const std::set<std::string>& described) {
    // An empty set means the type is unknown, so the keys are left alone instead of being stripped
    // down to "type".
    if (described.empty()) return;
    for (auto it = component.begin(); it != component.end();)
        it = it.key() == "type" || described.count(it.key()) ? std::next(it) : component.erase(it);
}

}  // namespace Game::VoxelBake
