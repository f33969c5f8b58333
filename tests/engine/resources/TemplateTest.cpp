/*
 * Covers templates from JSON text to living objects. A test writes a document, Load checks it and
 * returns a shared template or null with one error, and Instantiate builds a new tree from it.
 * Fields and references are filled in before any component wakes, which the probe component makes
 * visible by logging to a shared event list. Further tests place templates inside templates with
 * overrides, copy live objects, and compare the error text for a table of faulty documents. The
 * last test loads real content and runs it for a second.
 */
#include <gtest/gtest.h>

#include "TempResources.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/resources/Examples.h"
#include "engine/resources/Template.h"
#include "engine/resources/TextAsset.h"

namespace Engine::Testing {

// One list shared by all probes and tests in the process, so a test that counts events has to
// start from an empty one.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

/// Records its lifecycle with the field values it saw at the time.
class TemplateProbe final : public Component {
public:
    int value = 0;
    // The two references differ in what they take from the same kind of id: this one the object
    // itself, peer the TemplateProbe component on it.
    Ref<GameObject> other;
    Ref<TemplateProbe> peer;
    std::shared_ptr<const TextAsset> text;

    // The text is made at the moment of waking, so a reference that was filled in too late would
    // show as "-".
    void Awake() override { Events().push_back("Awake " + Describe()); }
    void OnEnable() override { Events().push_back("OnEnable " + Describe()); }
    void Describe(Fields& f) override {
        f("value", value);
        f("other", other);
        f("peer", peer);
        f("text", text);
    }

private:
    // An overload without parameters, unrelated to the Describe that lists fields. An empty peer
    // prints as "-", giving for example "Root value=1 peer=Last".
    std::string Describe() const {
        return gameObject()->name + " value=" + std::to_string(value) + " peer=" + (peer ? peer->gameObject()->name : "-");
    }
};
ENGINE_COMPONENT(TemplateProbe);

// Holds plain values without references. The default speed of 1 is what a template gets when it
// leaves the field out.
class TemplateMover final : public Component {
public:
    float speed = 1.0f;
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    void Describe(Fields& f) override {
        f("speed", speed);
        f("direction", direction);
    }
};
ENGINE_COMPONENT(TemplateMover);

namespace {

struct TemplateTest : ::testing::Test {
    World world;
    TempResources files;
    LoggedErrors errors;

    // The event list outlives each test, so events of an earlier one are dropped here.
    TemplateTest() { Events().clear(); }

    // Returns null when the document is faulty; the reasons are then in errors, which is why the
    // tests print them with the assertion.
    std::shared_ptr<const Template> Load(const std::string& path, const std::string& json) {
        files.Write(path + ".json", json);
        return Resources::Load<Template>(path);
    }
    // Walks a path of names such as "A/A1", inactive objects included, and gives null when no
    // object matches instead of following a null transform.
    static GameObject* Child(GameObject* o, const std::string& path) {
        Transform* t = o->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
};

TEST_F(TemplateTest, BuildsTheTreeWithTransformsLayersAndFields) {
    auto t = Load("Templates/Tree", R"({
      "$type": "Template", "name": "Root", "layer": 13, "position": [1, 2, 3],
      "components": [{"type": "TemplateMover", "speed": 4.5, "direction": [1, 0, 0]}],
      "children": [
        {"name": "A", "rotation": {"euler": [0, 90, 0]}, "scale": [2, 2, 2],
         "children": [{"name": "A1", "position": [0, 0, 1]}]},
        {"name": "B", "active": false, "rotation": [0, 0, 0, 1],
         "components": [{"type": "TemplateMover", "enabled": false}]}
      ]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    // Root, A, A1 and B; the inactive B counts too.
    EXPECT_EQ(t->ObjectCount(), 4);
    GameObject* root = Instantiate(t);
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(root->layer(), 13);
    EXPECT_EQ(root->transform()->position(), glm::vec3(1, 2, 3));
    ASSERT_EQ(root->transform()->childCount(), 2);
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->name, "A");
    EXPECT_EQ(root->transform()->GetChild(1)->gameObject()->name, "B");
    GameObject* a1 = Child(root, "A/A1");
    ASSERT_NE(a1, nullptr);
    // A1 sits at (0, 0, 1) under A. Scaled by 2 that is (0, 0, 2), turned 90° about Y it is (2, 0,
    // 0), and Root's (1, 2, 3) moves it to (3, 2, 3).
    glm::vec3 a1World = a1->transform()->position();
    EXPECT_NEAR(a1World.x, 3.0f, 1e-5f) << "rotated 90° about Y and scaled 2: local +Z becomes world +2X";
    EXPECT_NEAR(a1World.z, 3.0f, 1e-5f);
    auto* mover = root->GetComponent<TemplateMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->speed, 4.5f);
    EXPECT_EQ(mover->direction, glm::vec3(1, 0, 0));
    GameObject* b = Child(root, "B");
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(b->GetComponent<TemplateMover>()->enabled());
    EXPECT_FLOAT_EQ(b->GetComponent<TemplateMover>()->speed, 1.0f) << "a field left out keeps its default";
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

TEST_F(TemplateTest, ReferencesResolveForwardBackwardAndToComponents) {
    // Ids may be numbers or strings, and the root can be named as well. A "path" continues from
    // the object with the id down to a descendant.
    auto t = Load("Templates/Refs", R"({
      "$type": "Template", "name": "Root", "id": "root",
      "components": [{"type": "TemplateProbe", "other": {"ref": 2}, "peer": {"ref": "second"}}],
      "children": [
        {"name": "First", "id": 2, "components": [{"type": "TemplateProbe", "peer": {"ref": "root"},
                                                    "other": {"ref": "second", "path": "Deep"}}]},
        {"name": "Second", "id": "second", "components": [{"type": "TemplateProbe", "value": 7}],
         "children": [{"name": "Deep"}]}
      ]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    GameObject* root = Instantiate(t);
    auto* rootProbe = root->GetComponent<TemplateProbe>();
    GameObject* first = Child(root, "First");
    GameObject* second = Child(root, "Second");
    // First is declared after the root that refers to it, so references can only be resolved once
    // the whole tree exists.
    EXPECT_EQ(rootProbe->other.get(), first);
    EXPECT_EQ(rootProbe->peer.get(), second->GetComponent<TemplateProbe>()) << "forward reference to a component";
    EXPECT_EQ(first->GetComponent<TemplateProbe>()->peer.get(), rootProbe) << "backward reference";
    EXPECT_EQ(first->GetComponent<TemplateProbe>()->other.get(), Child(root, "Second/Deep"));

    // The second instance comes from the same template object, so building the first must not have
    // stored its objects in the template.
    GameObject* again = Instantiate(t);
    EXPECT_EQ(again->GetComponent<TemplateProbe>()->other.get(), Child(again, "First"))
        << "each instance refers to its own objects";
}

TEST_F(TemplateTest, AwakeAndOnEnableComeOnceAfterEveryFieldInHierarchyOrder) {
    auto t = Load("Templates/Order", R"({
      "$type": "Template", "name": "Root",
      "components": [{"type": "TemplateProbe", "value": 1, "peer": {"ref": "last"}}],
      "children": [
        {"name": "Sleeping", "active": false, "components": [{"type": "TemplateProbe", "value": 2}]},
        {"name": "Last", "id": "last", "components": [{"type": "TemplateProbe", "value": 3}]}
      ]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    EXPECT_TRUE(Events().empty()) << "loading checks the template without waking anything";
    GameObject* root = Instantiate(t);
    // Root already sees its peer Last, although Last has not woken yet: references are complete
    // before the first Awake. Awake and OnEnable run as a pair per object, parents first, and
    // Sleeping adds nothing.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake Root value=1 peer=Last", "OnEnable Root value=1 peer=Last",
                                                  "Awake Last value=3 peer=-", "OnEnable Last value=3 peer=-"}));
    // Emptied so the next check sees only what activation causes. Sleeping wakes now for the first
    // time, with the value 2 it was given when it was built.
    Events().clear();
    Child(root, "Sleeping")->SetActive(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake Sleeping value=2 peer=-", "OnEnable Sleeping value=2 peer=-"}));
}

TEST_F(TemplateTest, InactiveRootOrInactiveParentWakesNothing) {
    auto t = Load("Templates/Off", R"({"$type": "Template", "name": "Off", "active": false,
                                      "components": [{"type": "TemplateProbe"}]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    GameObject* off = Instantiate(t);
    EXPECT_FALSE(off->activeSelf());
    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    auto on = Load("Templates/On", R"({"$type": "Template", "components": [{"type": "TemplateProbe"}]})");
    GameObject* child = Instantiate(on, parent->transform());
    // activeSelf is the object's own flag, which stays true although the inactive parent keeps the
    // object from waking.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(Events().empty());
    parent->SetActive(true);
    // Awake and OnEnable of the child. The other instance is inactive by its own flag and stays
    // silent.
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(TemplateTest, PlacementUnderAParentAndAtAPose) {
    auto t = Load("Templates/Thing", R"({"$type": "Template", "position": [0, 1, 0]})");
    ASSERT_NE(t, nullptr);
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    // The template's (0, 1, 0) counts as local to the parent at (10, 0, 0), which puts the object
    // at (10, 1, 0) in the world.
    EXPECT_EQ(Instantiate(t, parent->transform())->transform()->position(), glm::vec3(10, 1, 0));
    // With true, the template's position is kept as a world position, so the parent's offset does
    // not move it.
    EXPECT_EQ(Instantiate(t, parent->transform(), true)->transform()->position(), glm::vec3(0, 1, 0));
    glm::quat turn = Math::Euler(0, 90, 0);
    // The pose replaces the template's own position and is given in world space, so the parent at
    // x = 10 does not shift it.
    GameObject* posed = Instantiate(t, glm::vec3(5, 5, 5), turn, parent->transform());
    EXPECT_EQ(posed->transform()->parent(), parent->transform());
    EXPECT_NEAR(glm::distance(posed->transform()->position(), glm::vec3(5, 5, 5)), 0.0f, 1e-5f);
    EXPECT_LT(Math::Angle(posed->transform()->rotation(), turn), 0.01f);
}

TEST_F(TemplateTest, PlacedTemplatesTakeOverrides) {
    // The id "head" belongs to this template. Each placement of it must resolve the id to its own
    // Head.
    files.Write("Enemies/Walker.json", R"({
      "$type": "Template", "name": "Walker",
      "components": [{"type": "TemplateProbe", "value": 1, "peer": {"ref": "head"}},
                     {"type": "TemplateMover", "speed": 2}],
      "children": [{"name": "Body", "children": [
        {"name": "Head", "id": "head", "components": [{"type": "TemplateProbe", "value": 10}]}]}]})");
    // A placed template takes its overrides as an object keyed by component type, where a plain
    // object has a list of components. Descendants are addressed by their names in the placed
    // template, so Body/Head is right even though the override renames it.
    auto level = Load("Levels/Level1", R"({
      "$type": "Template", "name": "Level",
      "children": [
        {"name": "Player", "id": "player"},
        {"template": "Enemies/Walker"},
        {"template": "Enemies/Walker", "name": "Boss", "id": "boss", "position": [0, 0, 9],
         "components": {"TemplateProbe": {"value": 5, "other": {"ref": "player"}}},
         "descendants": {"Body/Head": {"name": "BigHead", "scale": [3, 3, 3],
                                       "components": {"TemplateProbe": {"peer": {"ref": "boss"}}}}},
         "children": [{"name": "Crown"}]}
      ]})");
    ASSERT_NE(level, nullptr) << errors.Joined();
    // Level and Player make 2, the plain Walker with Body and Head 3, and Boss with the same two
    // plus Crown 4.
    EXPECT_EQ(level->ObjectCount(), 9);
    GameObject* root = Instantiate(level);
    GameObject* plain = Child(root, "Walker");
    GameObject* boss = Child(root, "Boss");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(plain->GetComponent<TemplateProbe>()->value, 1);
    // Both placements share one template, so the plain one also shows that the Boss overrides did
    // not leak into it.
    EXPECT_EQ(plain->GetComponent<TemplateProbe>()->peer.get(), Child(plain, "Body/Head")->GetComponent<TemplateProbe>());

    auto* bossProbe = boss->GetComponent<TemplateProbe>();
    EXPECT_EQ(bossProbe->value, 5);
    EXPECT_EQ(bossProbe->other.get(), Child(root, "Player")) << "override references use the placing template's ids";
    // Looked up by the new name, since the renaming has happened by now; the reference itself was
    // made by id and is unaffected.
    EXPECT_EQ(bossProbe->peer.get(), Child(boss, "Body/BigHead")->GetComponent<TemplateProbe>())
        << "fields the override leaves out keep the placed template's values";
    EXPECT_FLOAT_EQ(boss->GetComponent<TemplateMover>()->speed, 2.0f);
    EXPECT_EQ(boss->transform()->position(), glm::vec3(0, 0, 9));
    GameObject* head = Child(boss, "Body/BigHead");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->transform()->localScale(), glm::vec3(3));
    EXPECT_EQ(head->GetComponent<TemplateProbe>()->value, 10);
    // This peer was added by an override deep inside the placed template, yet "boss" is an id of
    // the level.
    EXPECT_EQ(head->GetComponent<TemplateProbe>()->peer.get(), bossProbe);
    // Children given at the placement are added after the placed template's own, here after Body.
    EXPECT_EQ(boss->transform()->GetChild(boss->transform()->childCount() - 1)->gameObject()->name, "Crown");
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

TEST_F(TemplateTest, AssetFieldsLoadByResourcePath) {
    files.Write("Text/Line.txt", "hello");
    auto t = Load("Templates/WithText", R"({"$type": "Template",
                                           "components": [{"type": "TemplateProbe", "text": "Text/Line"}]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    auto* probe = Instantiate(t)->GetComponent<TemplateProbe>();
    ASSERT_NE(probe->text, nullptr);
    // Same pointer, so the field was filled through the shared cache and not with a private copy.
    EXPECT_EQ(probe->text, Resources::Load<TextAsset>("Text/Line"));
    EXPECT_EQ(ToTemplateJson(probe->gameObject())["components"][0]["text"], "Text/Line") << "written back by path";
}

TEST_F(TemplateTest, EveryBadInputGivesOneErrorNamingFileAndPlace) {
    // Two templates that place each other, so loading either one would never end without a check
    // for cycles.
    files.Write("Loop/A.json", R"({"$type": "Template", "children": [{"template": "Loop/B"}]})");
    files.Write("Loop/B.json", R"({"$type": "Template", "children": [{"template": "Loop/A"}]})");
    // A faulty document and the start of the message it must produce.
    struct Case {
        const char* json;
        const char* expected;  ///< after "Bad.json: "
    };
    // The documents break one rule each. When a placed template fails, its own message is appended
    // to that of the placing one, which is how the loop case comes to name each file on the way
    // round.
    for (Case c : {
             // The second line starts with a space, so the brace found in place of a value is its
             // tenth character.
             Case{"{\"$type\": \"Template\",\n \"name\": }", "line 2, column 10: JSON syntax error"},
             {R"({"name": "no type"})", "/$type: not a template"},
             {R"({"$type": "Template", "components": [{"type": "NoSuchComponent"}]})",
              "/components/0/type: unknown component type 'NoSuchComponent'"},
             {R"({"$type": "Template", "children": [{"components": [{"type": "TemplateProbe", "value": "x"}]}]})",
              "/children/0/components/0/value: expected an integer"},
             {R"({"$type": "Template", "components": [{"type": "TemplateProbe", "peer": {"ref": "gone"}}]})",
              "/components/0/peer: no object with id \"gone\""},
             {R"({"$type": "Template", "id": "me", "components": [{"type": "TemplateProbe", "peer": {"ref": "me", "path": "X"}}]})",
              "/components/0/peer/path: object \"me\" has no descendant 'X'"},
             {R"({"$type": "Template", "id": "me", "components": [{"type": "TemplateMover"}, {"type": "TemplateProbe", "peer": {"ref": 1}}], "children": [{"id": 1}]})",
              "/components/1/peer: object 1 has no component of the referenced type"},
             {R"({"$type": "Template", "components": [{"type": "TemplateProbe", "text": "Text/Missing"}]})",
              "/components/0/text: no resource 'Text/Missing'"},
             {R"({"$type": "Template", "components": [{"type": "TemplateProbe", "text": "../../etc/passwd"}]})",
              "/components/0/text: resource path '../../etc/passwd' leaves the resource root"},
             {R"({"$type": "Template", "children": [{"template": "Bad"}]})",
              "/children/0/template: template 'Bad' includes itself (Bad -> Bad)"},
             {R"({"$type": "Template", "children": [{"template": "Loop/A"}]})",
              "/children/0/template: cannot place template 'Loop/A': Loop/A.json: /children/0/template: cannot place template 'Loop/B': Loop/B.json: /children/0/template: template 'Loop/A' includes itself (Loop/A -> Loop/B -> Loop/A)"},
             {R"({"$type": "Template", "children": [{"template": "../Outside"}]})",
              "/children/0/template: cannot place template '../Outside': resource path '../Outside' leaves the resource root"},
             {R"({"$type": "Template", "children": [{"template": "Missing/Thing"}]})",
              "/children/0/template: cannot place template 'Missing/Thing': no resource"},
             {R"({"$type": "Template", "chidren": []})", "/chidren: unknown key 'chidren'"},
             {R"({"$type": "Template", "components": [{"type": "TemplateMover", "sped": 3}]})",
              "/components/0/sped: TemplateMover has no field 'sped'"},
             {R"({"$type": "Template", "children": [{"id": "x"}, {"id": "x"}]})",
              "/children/1/id: id \"x\" is used twice"},
             {R"({"$type": "Template", "layer": 40})", "/layer: layer 40 is outside 0..31"},
             {R"({"$type": "Template", "components": [{"type": "Transform"}]})", "/components/0/type: the Transform"},
             {R"({"$type": "Template", "children": [{"template": "Ok", "components": {"TemplateProbe": {}}}]})",
              "/children/0/components/TemplateProbe: object 'Ok' has no TemplateProbe component"},
             {R"({"$type": "Template", "children": [{"template": "Ok", "descendants": {"Arm": {"active": false}}}]})",
              "/children/0/descendants/Arm: template 'Ok' has no descendant 'Arm'"},
         }) {
        // Has neither components nor children, which is what the last two cases need in order to
        // fail.
        files.Write("Ok.json", R"({"$type": "Template", "name": "Ok"})");
        // Each case reuses the path "Bad", so a failed load must not be remembered, or the next
        // case would get the result of the one before.
        files.Write("Bad.json", c.json);
        errors.messages.clear();
        EXPECT_EQ(Resources::Load<Template>("Bad"), nullptr) << c.json;
        ASSERT_EQ(errors.messages.size(), 1u) << c.json << "\n" << errors.Joined();
        // rfind with position 0 can match only at the start, so this is a prefix test; some
        // expected texts deliberately stop before the end of the message.
        EXPECT_EQ(errors.messages[0].rfind(std::string("Bad.json: ") + c.expected, 0), 0u)
            << "got: " << errors.messages[0] << "\nwanted: Bad.json: " << c.expected;
        // Lets objects whose removal waits for a frame disappear before the final count.
        world.Frame(0.02f);
    }
    // Nothing is instantiated in this test, so an object counted here could only come from
    // checking a template.
    EXPECT_EQ(world.ObjectCount(), 0) << "a template that failed leaves nothing behind";
}

TEST_F(TemplateTest, TemplatesAreCachedAndMayNameThemselvesAsAnAsset) {
    struct Spawner final : Component {
        std::shared_ptr<const Template> spawn;
        void Describe(Fields& f) override { f("spawn", spawn); }
    };
    // A static local is initialised once per process, so repeating the test does not register the
    // type again. The name in JSON is the one given here and need not match the class.
    static const bool registered = ComponentRegistry::Add<Spawner>("TemplateSpawner");
    (void)registered;
    // Naming itself in an asset field is allowed, unlike placing itself as a child, because the
    // field holds a pointer to the template and does not build another tree.
    auto t = Load("Templates/Spawner", R"({"$type": "Template", "components": [{"type": "TemplateSpawner",
                                                                               "spawn": "Templates/Spawner"}]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    EXPECT_EQ(Resources::Load<Template>("Templates/Spawner"), t);
    EXPECT_EQ(Instantiate(t)->GetComponent<Spawner>()->spawn, t);
}

TEST_F(TemplateTest, CopyingALiveObjectRemapsInnerReferencesAndKeepsOuterOnes) {
    files.Write("Text/Line.txt", "hello");
    auto t = Load("Templates/Copyable", R"({
      "$type": "Template", "name": "Original",
      "components": [{"type": "TemplateProbe", "value": 4, "peer": {"ref": "kid"}, "text": "Text/Line"}],
      "children": [{"name": "Kid", "id": "kid", "components": [{"type": "TemplateProbe", "value": 8}]}]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    GameObject* original = Instantiate(t, glm::vec3(1, 2, 3), Math::kIdentity);
    GameObject* outsider = GameObject::Create("Outsider");
    auto* probe = original->GetComponent<TemplateProbe>();
    // Changed on the live object after it was built, so the copy can only be right if it reads the
    // current state: value 6, where the template says 4.
    probe->other = Ref<GameObject>(outsider);
    probe->value = 6;
    // From here on the list holds only the copy's events: Awake and OnEnable for the root and for
    // Kid, four in all.
    Events().clear();

    GameObject* copy = Instantiate(original);
    auto* copied = copy->GetComponent<TemplateProbe>();
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copied->value, 6);
    // The target lies inside the copied tree, so the reference moves to the copy's Kid. The
    // outsider lies outside of it and stays shared.
    EXPECT_EQ(copied->peer.get(), Child(copy, "Kid")->GetComponent<TemplateProbe>());
    EXPECT_EQ(copied->other.get(), outsider);
    EXPECT_EQ(copied->text, probe->text);
    EXPECT_EQ(Events().size(), 4u) << "the copy wakes up like an instance";

    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    // Without the flag the original's position is taken as local, so the copy stands at (11, 2, 3)
    // in the world. With it the world position (1, 2, 3) is kept.
    EXPECT_EQ(Instantiate(original, parent->transform())->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(Instantiate(original, parent->transform(), true)->transform()->position(), glm::vec3(1, 2, 3));
}

TEST_F(TemplateTest, InMemoryDocumentsAndNullTemplates) {
    std::vector<FieldError> problems;
    // A document passed in directly needs no "$type", whereas a file without it is refused.
    // Problems go into the given list and not to the log.
    auto t = Template::FromJson(Json::parse(R"({"name": "Inline", "components": [{"type": "TemplateMover"}]})"),
                                "inline", problems);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(Instantiate(*t)->name, "Inline");
    // A null template gives a null object and one logged error, so the result of a failed load can
    // be passed straight on.
    EXPECT_EQ(Instantiate(std::shared_ptr<const Template>()), nullptr);
    EXPECT_EQ(errors.messages.size(), 1u);
}

}  // namespace
}  // namespace Engine::Testing

namespace Engine::Testing {
namespace {

TEST(ExampleContent, WindmillFieldLoadsFromTheBakedResourcesAndSpins) {
    World world;
    // This test has no fixture, and the root is shared static state, so it selects the real
    // resource folder itself.
    Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    LoggedErrors errors;
    // A failed load needs no check of its own: it passes through as null and is caught by the next
    // assertion, which prints the logged errors.
    GameObject* field = Instantiate(Resources::Load<Template>("Templates/Examples/WindmillField"));
    ASSERT_NE(field, nullptr) << errors.Joined();
    Transform* east = field->transform()->Find("Windmill East");
    ASSERT_NE(east, nullptr);
    auto* spinner = east->gameObject()->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    ASSERT_NE(spinner->preset, nullptr);
    EXPECT_FLOAT_EQ(spinner->preset->degreesPerSecond, 30.0f);
    EXPECT_EQ(east->Find("Tower")->localScale(), glm::vec3(0.5f, 6.0f, 0.5f));
    Transform* blades = east->Find("Blades");
    // 50 frames of 0.02 s make 1 s, so at 30° per second the blades end 30° from where they
    // started; the tolerance absorbs rounding over the steps.
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    EXPECT_NEAR(Math::Angle(blades->localRotation(), Math::kIdentity), 30.0f, 0.1f) << "one second at 30°/s";
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

}  // namespace
}  // namespace Engine::Testing
