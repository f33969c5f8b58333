/*
 * Turns a JSON document into a `Template`, a tree of nodes with settings, components and placed
 * templates, and checks it by building it once in a scratch world. `Load` and `FromJson` go
 * through `ParseAndTry`, which runs the parser for structure and then the builder for field
 * values, while `FromJsonUnchecked` stops after the parser. Problems collect in the caller's error
 * list with their JSON path, so one pass can report several. Placing a template loads it through
 * `Resources` in the middle of a parse, so loads nest; a shared stack of the loads in progress
 * catches cycles and limits that nesting.
 */
#include "engine/resources/Template.h"

#include <algorithm>
#include <set>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/ContentLimits.h"
#include "engine/resources/TemplateBuilder.h"

namespace Engine {

namespace {

ENGINE_ASSET(Template);

// The resolver from layer name to number, shared by every parse. It is empty until `SetLayerNames`
// is called, and until then `Layer` accepts only numbers.
std::function<std::optional<int>(std::string_view)>& LayerNames() {
    static std::function<std::optional<int>(std::string_view)> nameToLayer;
    return nameToLayer;
}

/// Templates being loaded right now, outermost first: a template that places one of them
/// would include itself.
struct Loading {
    // Runs parallel to `templates`: the same index is the same load. `Entered` pushes and pops
    // both together, and `Load` relies on that when it finds a path here and returns the template
    // at that index.
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<Template>> templates;
};

// One stack for the whole program, because a nested load arrives through `Resources` and has no
// other link to the parse that started it. It has no lock, so template loads must stay on one
// thread.
Loading& CurrentlyLoading() {
    static Loading loading;
    return loading;
}

const std::set<std::string, std::less<>> kNodeKeys = {"$type", "name", "id", "layer", "active", "position",
                                                      "rotation", "scale", "components", "children"};
// With "template" present, "components" changes form: it is an object of overrides keyed by type
// name, where a plain node has an array of components. "descendants" is accepted only here.
const std::set<std::string, std::less<>> kPlacedKeys = {"template", "name", "id", "layer", "active", "position",
                                                        "rotation", "scale", "components", "children", "descendants"};
// No "id", "children" or "template": an override changes the settings and components of an object
// the placed template already has, and cannot add objects.
const std::set<std::string, std::less<>> kOverrideKeys = {"name", "layer", "active", "position", "rotation",
                                                          "scale", "components"};

// Handles a single document; a placed template is parsed by its own instance during its own load.
// Most errors are recorded and parsing goes on with the next key or entry, whereas `tooLarge`
// stops the descent.
class Parser {
public:
    Parser(std::vector<FieldError>& errors) : errors(errors) {}

    // Objects one instance makes: a plain node adds 1, a placed template adds its whole
    // `ObjectCount()`. A node placing a template of 5 objects, with two plain children, gives 7.
    int objectCount = 0;
    int depth = 0;          ///< deepest level of one instance, placed templates included
    bool tooLarge = false;  ///< past a content limit: not worth building

    /// `level` is the object's level in an instance (the root is 1).
    void Node(const Json& j, const std::string& path, TemplateNode& out, bool isRoot, int level = 1) {
        out.jsonPath = path;
        if (!j.is_object()) return Fail(path, std::string("expected an object, got ") + j.type_name());
        if (tooLarge) return;
        bool placed = j.contains("template");
        CheckKeys(j, path, placed ? kPlacedKeys : kNodeKeys, isRoot);
        if (auto id = j.find("id"); id != j.end()) Id(*id, path + "/id", out.id);
        Settings(j, path, out.settings);
        if (placed) {
            Placed(j, path, out);
            // The placed template's root takes this node's own level, hence the minus 1: a
            // template 2 levels deep placed at level 3 reaches level 3 - 1 + 2 = 4.
            if (out.placed) Reached(path, level - 1 + out.placed->Depth());
        } else {
            ++objectCount;
            Reached(path, level);
            if (auto components = j.find("components"); components != j.end())
                ComponentList(*components, path + "/components", out.components);
        }
        // Comes after this node is counted and before its children are visited, so a document past
        // the limit is dropped early instead of being walked to the end.
        if (objectCount > ContentLimits::maxTemplateObjects) {
            tooLarge = true;
            return Fail(path, "the template makes more than " + std::to_string(ContentLimits::maxTemplateObjects) +
                                  " objects");
        }
        // Also runs for a node that places a template: its "children" are kept in this node, apart
        // from the objects inside the placed template.
        if (auto children = j.find("children"); children != j.end() && !tooLarge) {
            if (!children->is_array()) return Fail(path + "/children", "expected an array of objects");
            // Sized once before the loop, so the reference handed to each recursive call stays
            // valid. If a limit stops the loop, the remaining children stay default nodes, which
            // is harmless because a `TooLarge` result is never built.
            out.children.resize(children->size());
            for (std::size_t i = 0; i < children->size() && !tooLarge; ++i)
                Node((*children)[i], path + "/children/" + std::to_string(i), out.children[i], false, level + 1);
        }
    }

private:
    void Fail(const std::string& path, std::string message) { errors.push_back({path, std::move(message)}); }

    // Records the level before testing it, so `depth` also holds a level that broke the limit. A
    // level equal to the limit is still accepted.
    void Reached(const std::string& path, int level) {
        depth = std::max(depth, level);
        if (level <= ContentLimits::maxTemplateDepth) return;
        tooLarge = true;
        Fail(path, "objects are nested more than " + std::to_string(ContentLimits::maxTemplateDepth) +
                       " levels deep, placed templates included");
    }

    void CheckKeys(const Json& j, const std::string& path, const std::set<std::string, std::less<>>& allowed,
                   bool isRoot) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "$type") {
                if (!isRoot) Fail(path + "/$type", "\"$type\" belongs at the top of the document");
            } else if (!allowed.count(it.key())) {
                Fail(path + "/" + it.key(), "unknown key '" + it.key() + "'");
            }
        }
    }

    void Id(const Json& j, const std::string& path, std::string& out) {
        if (!j.is_string() && !j.is_number_integer())
            return Fail(path, "expected a string or integer id, got " + j.dump());
        // The id is kept as JSON text, so the integer 7 and the string "7" (stored with its
        // quotes) are different ids. Uniqueness holds within one document only, since `ids`
        // belongs to this parser; the ids inside a placed template are not compared with these.
        out = j.dump();
        if (!ids.insert(out).second) Fail(path, "id " + out + " is used twice in this template");
    }

    // Sets a value only when its key is present and reads without error. An unset optional means
    // "not given", which an override needs to differ from a given value that happens to equal the
    // default.
    void Settings(const Json& j, const std::string& path, TemplateObjectSettings& out) {
        FieldContext plain;
        if (auto name = j.find("name"); name != j.end()) {
            std::string value;
            if (Fields::ReadValue(*name, value, errors, plain, path + "/name")) out.name = value;
        }
        if (auto layer = j.find("layer"); layer != j.end()) Layer(*layer, path + "/layer", out.layer);
        if (auto active = j.find("active"); active != j.end()) {
            bool value = true;
            if (Fields::ReadValue(*active, value, errors, plain, path + "/active")) out.active = value;
        }
        if (auto position = j.find("position"); position != j.end()) {
            glm::vec3 value{0.0f};
            if (Fields::ReadValue(*position, value, errors, plain, path + "/position")) out.position = value;
        }
        if (auto rotation = j.find("rotation"); rotation != j.end()) {
            glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};
            if (Fields::ReadValue(*rotation, value, errors, plain, path + "/rotation")) out.rotation = value;
        }
        if (auto scale = j.find("scale"); scale != j.end()) {
            glm::vec3 value{1.0f};
            if (Fields::ReadValue(*scale, value, errors, plain, path + "/scale")) out.scale = value;
        }
    }

    void Layer(const Json& j, const std::string& path, std::optional<int>& out) {
        if (j.is_number_integer()) {
            // Read as 64 bits and checked before narrowing: 4294967297 cast straight to a 32-bit
            // `int` would typically become 1 and pass as a valid layer.
            auto value = j.get<std::int64_t>();
            if (value < 0 || value > 31) return Fail(path, "layer " + std::to_string(value) + " is outside 0..31");
            out = static_cast<int>(value);
        } else if (j.is_string()) {
            auto& resolve = LayerNames();
            if (!resolve) return Fail(path, "layer names are not known here; give the layer number");
            auto value = resolve(j.get<std::string>());
            if (!value) return Fail(path, "unknown layer '" + j.get<std::string>() + "'");
            out = *value;
        } else {
            Fail(path, "expected a layer number or name, got " + j.dump());
        }
    }

    // Keeps the order of the array and skips a bad entry after reporting it, so the entries after
    // it are still checked.
    void ComponentList(const Json& j, const std::string& path, std::vector<TemplateComponent>& out) {
        if (!j.is_array()) return Fail(path, "expected an array of components");
        for (std::size_t i = 0; i < j.size(); ++i) {
            const Json& entry = j[i];
            std::string at = path + "/" + std::to_string(i);
            if (!entry.is_object()) {
                Fail(at, std::string("expected a component object, got ") + entry.type_name());
                continue;
            }
            auto type = entry.find("type");
            if (type == entry.end() || !type->is_string()) {
                Fail(at + "/type", "expected the component's type name");
                continue;
            }
            TemplateComponent component;
            if (!ComponentType(type->get<std::string>(), at + "/type", component)) continue;
            Enabled(entry, at, component);
            // A copy, because the template outlives the document. The fields stay JSON here and
            // are not checked against the component type by the parser.
            component.fields = entry;
            // "type" names the component; a component with a field of that name (Image) must
            // not read it as its own.
            component.fields.erase("type");
            component.jsonPath = at;
            out.push_back(std::move(component));
        }
    }

    // Finds the registered type for a name. False means the error is already recorded and the
    // caller must drop the component, as `out.type` is not usable.
    bool ComponentType(const std::string& name, const std::string& path, TemplateComponent& out) {
        if (name == "Transform") {
            Fail(path, "the Transform is set by \"position\", \"rotation\" and \"scale\", not as a component");
            return false;
        }
        out.type = ComponentRegistry::Find(name);
        if (!out.type) Fail(path, "unknown component type '" + name + "'");
        return out.type != nullptr;
    }

    void Enabled(const Json& j, const std::string& path, TemplateComponent& out) {
        if (auto enabled = j.find("enabled"); enabled != j.end()) {
            FieldContext plain;
            bool value = true;
            if (Fields::ReadValue(*enabled, value, errors, plain, path + "/enabled")) out.enabled = value;
        }
    }

    /// Overrides by component type: {"TypeName": {fields...}, ...}.
    void ComponentOverrides(const Json& j, const std::string& path, std::vector<TemplateComponent>& out) {
        if (!j.is_object()) return Fail(path, "expected an object of component overrides by type name");
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string at = path + "/" + it.key();
            if (!it->is_object()) {
                Fail(at, std::string("expected an object of fields, got ") + it->type_name());
                continue;
            }
            TemplateComponent component;
            if (!ComponentType(it.key(), at, component)) continue;
            Enabled(*it, at, component);
            // "type" is not erased here, unlike in `ComponentList`: the key already names the
            // component, so a "type" inside the object is one of its own fields.
            component.fields = *it;
            component.jsonPath = at;
            out.push_back(std::move(component));
        }
    }

    // Fills in the placed template and the overrides on it. `out.placed` stays null on each early
    // return, and `Node` tests that before asking for its depth.
    void Placed(const Json& j, const std::string& path, TemplateNode& out) {
        const Json& name = j["template"];
        if (!name.is_string()) return Fail(path + "/template", "expected a template's resource path");
        out.placedPath = name.get<std::string>();
        Loading& loading = CurrentlyLoading();
        // Must come before `TryLoad`: `Load` answers a path in progress with the unfinished
        // template, which would then be placed inside itself. With A and B loading, in that order,
        // a node in B that places A reports "A -> B -> A".
        if (auto self = std::find(loading.paths.begin(), loading.paths.end(), out.placedPath); self != loading.paths.end()) {
            std::string chain;
            for (auto it = self; it != loading.paths.end(); ++it) chain += *it + " -> ";
            return Fail(path + "/template", "template '" + out.placedPath + "' includes itself (" + chain + out.placedPath + ")");
        }
        // The size counts loads in progress, including the document being parsed when it came
        // through `Load`. A document given to `FromJson` is not on the stack and does not count.
        if (loading.paths.size() >= static_cast<std::size_t>(ContentLimits::maxTemplateNesting)) {
            tooLarge = true;
            return Fail(path + "/template", "templates are placed inside each other more than " +
                                                std::to_string(ContentLimits::maxTemplateNesting) + " deep");
        }
        std::vector<std::string> problems;
        out.placed = Resources::TryLoad<Template>(out.placedPath, problems);
        if (!out.placed) {
            std::string detail;
            for (const std::string& problem : problems) detail += (detail.empty() ? "" : "; ") + problem;
            return Fail(path + "/template", "cannot place template '" + out.placedPath + "': " + detail);
        }
        // Only adds to the total; `Node` compares it with the limit right after this returns.
        objectCount += out.placed->ObjectCount();
        if (auto components = j.find("components"); components != j.end())
            ComponentOverrides(*components, path + "/components", out.components);
        if (auto descendants = j.find("descendants"); descendants != j.end()) {
            if (!descendants->is_object())
                return Fail(path + "/descendants", "expected an object of overrides by name path");
            for (auto it = descendants->begin(); it != descendants->end(); ++it) {
                std::string at = path + "/descendants/" + it.key();
                if (!it->is_object()) {
                    Fail(at, std::string("expected an object, got ") + it->type_name());
                    continue;
                }
                TemplateDescendantOverride override;
                // Stored as written. Whether such a descendant exists in the placed template is
                // not looked up here.
                override.namePath = it.key();
                override.jsonPath = at;
                CheckKeys(*it, at, kOverrideKeys, false);
                Settings(*it, at, override.settings);
                if (auto components = it->find("components"); components != it->end())
                    ComponentOverrides(*components, at + "/components", override.components);
                out.descendants.push_back(std::move(override));
            }
        }
    }

    std::vector<FieldError>& errors;
    std::set<std::string> ids;
};

}  // namespace

// Replaces the resolver for later parses. Templates already parsed keep their layers, since names
// become numbers during parsing; an empty function leaves only numbers accepted.
void Template::SetLayerNames(std::function<std::optional<int>(std::string_view)> nameToLayer) {
    LayerNames() = std::move(nameToLayer);
}

Template::ParseResult Template::Parse(Template& into, const Json& document, std::vector<FieldError>& errors) {
    // The caller's list may already hold errors, so success is judged by growth: 2 errors before
    // and 2 after is `Clean`. `TooLarge` takes priority over `Faulty`, because it tells
    // `ParseAndTry` not to build.
    std::size_t before = errors.size();
    Parser parser(errors);
    parser.Node(document, "", into.root, true);
    into.objectCount = parser.objectCount;
    into.depth = parser.depth;
    if (parser.tooLarge) return ParseResult::TooLarge;
    return errors.size() == before ? ParseResult::Clean : ParseResult::Faulty;
}

// Builds one instance into a world that is destroyed on return, purely to collect the errors the
// builder reports. The template itself is taken as const.
bool Template::TrialBuild(const Template& t, std::vector<FieldError>& errors) {
    std::size_t before = errors.size();
    World scratch;
    TemplateBuilder builder(scratch);
    builder.Build(t, errors);
    return errors.size() == before;
}

bool Template::ParseAndTry(Template& t, const Json& document, std::vector<FieldError>& errors) {
    ParseResult parsed = Parse(t, document, errors);
    // Build even after structural problems, so one pass reports the field problems too; but not
    // what is past the limits, which is refused before it costs anything.
    if (parsed == ParseResult::TooLarge) return false;
    // Held in its own variable so the build also runs after a `Faulty` parse; as the right side of
    // the `&&` below it would be skipped and its errors lost.
    bool built = TrialBuild(t, errors);
    return parsed == ParseResult::Clean && built;
}

// Returns null on any structural error or exceeded limit, but does no trial build, so problems
// that only building finds are not reported here.
std::shared_ptr<const Template> Template::FromJsonUnchecked(const Json& document, std::string source,
                                                            std::vector<FieldError>& errors) {
    auto t = std::make_shared<Template>();
    t->source = std::move(source);
    if (Parse(*t, document, errors) != ParseResult::Clean) return nullptr;
    return t;
}

std::shared_ptr<const Template> Template::FromJson(const Json& document, std::string source,
                                                   std::vector<FieldError>& errors) {
    auto t = std::make_shared<Template>();
    t->source = std::move(source);
    return ParseAndTry(*t, document, errors) ? t : nullptr;
}

std::shared_ptr<Template> ResourceLoader<Template>::Load(const ResourceFile& source, std::vector<FieldError>& errors) {
    Loading& loading = CurrentlyLoading();
    // A field of a template being loaded may name that template as an asset (a bullet that
    // spawns bullets); it gets the object under construction.
    for (std::size_t i = 0; i < loading.paths.size(); ++i)
        if (loading.paths[i] == source.path) return loading.templates[i];

    Json document;
    if (!ReadJsonFile(source, document, errors)) return nullptr;
    auto declared = document.find("$type");
    if (declared == document.end() || *declared != "Template") {
        errors.push_back({"/$type", "not a template: a template document starts with \"$type\": \"Template\""});
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->source = source.displayName;
    // Keeps this load on the stack for exactly the life of the object, so both lists are popped on
    // every way out, exceptions included. Loads nest strictly, so the last entry is always the one
    // this object pushed.
    struct Entered {
        Loading& loading;
        Entered(Loading& loading, const std::string& path, std::shared_ptr<Template> t) : loading(loading) {
            loading.paths.push_back(path);
            loading.templates.push_back(std::move(t));
        }
        ~Entered() {
            loading.paths.pop_back();
            loading.templates.pop_back();
        }
    } entered(loading, source.path, t);
    // The result is worked out before `entered` is destroyed, so the path stays listed through the
    // trial build as well, and an asset field that names this template gets `t` instead of
    // starting the load again.
    return Template::ParseAndTry(*t, document, errors) ? t : nullptr;
}

}  // namespace Engine
