// Template references to an interface that a component implements.

#include <gtest/gtest.h>

#include "TempResources.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/Template.h"

namespace Engine::Testing {

// Not a Component itself, so a Ref<Greeter> has to be met by a component that also derives from
// this interface.
class Greeter {
public:
    virtual ~Greeter() = default;
    virtual std::string Greeting() const = 0;
};

class PoliteGreeter final : public Component, public Greeter {
public:
    std::string word = "hello";
    // The owner's name is part of the text, which shows which object a reference reached: word
    // "hi" on the object Mouth gives "hi from Mouth".
    std::string Greeting() const override { return word + " from " + gameObject()->name; }
    void Describe(Fields& f) override { f("word", word); }
};
ENGINE_COMPONENT(PoliteGreeter);

class GreeterUser final : public Component {
public:
    Ref<Greeter> greeter;
    void Describe(Fields& f) override { f("greeter", greeter); }
};
ENGINE_COMPONENT(GreeterUser);

namespace {

struct InterfaceRefTest : ::testing::Test {
    World world;
    TempResources files;
    LoggedErrors errors;

    // The file is written with its extension but loaded without it, as resource paths leave the
    // extension out.
    std::shared_ptr<const Template> Load(const std::string& path, const std::string& json) {
        files.Write(path + ".json", json);
        return Resources::Load<Template>(path);
    }
};

TEST_F(InterfaceRefTest, ResolvesToTheImplementingComponentAndEmptiesWhenItGoes) {
    // The reference takes two steps: the id "speaker" finds the object, then "path" walks down
    // from it to Mouth, whose component implements Greeter. The object that holds the reference
    // comes before its target in the document.
    auto t = Load("Templates/Greeting", R"({
      "$type": "Template", "name": "Root",
      "components": [{"type": "GreeterUser", "greeter": {"ref": "speaker", "path": "Mouth"}}],
      "children": [{"name": "Speaker", "id": "speaker",
                    "children": [{"name": "Mouth", "components": [{"type": "PoliteGreeter", "word": "hi"}]}]}]})");
    ASSERT_NE(t, nullptr) << errors.Joined();
    GameObject* root = Instantiate(t);
    auto* user = root->GetComponent<GreeterUser>();
    ASSERT_TRUE(user->greeter);
    EXPECT_EQ(user->greeter->Greeting(), "hi from Mouth");

    GameObject* copy = Instantiate(root);
    auto* copiedUser = copy->GetComponent<GreeterUser>();
    ASSERT_TRUE(copiedUser->greeter);
    // Owner() is compared as a component pointer, because the Greeter part of a PoliteGreeter is a
    // different base from its Component part.
    EXPECT_EQ(copiedUser->greeter.Owner(), copy->transform()->Find("Speaker/Mouth")->gameObject()->GetComponent<PoliteGreeter>())
        << "a copy refers to its own implementer";

    // Only the original's implementer is destroyed, so the copy's reference must stay filled while
    // the original's turns empty without a frame being run.
    DestroyImmediate(root->transform()->Find("Speaker/Mouth")->gameObject()->GetComponent<PoliteGreeter>());
    EXPECT_FALSE(user->greeter) << "the reference follows the life of the component behind it";
    EXPECT_TRUE(copiedUser->greeter);
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

TEST_F(InterfaceRefTest, AnObjectWithoutAnImplementerIsAnErrorNamingThePlace) {
    // The id "mute" does resolve and its object has a component, but GreeterUser does not
    // implement Greeter, so the lookup fails at the type and not at the id.
    auto t = Load("Templates/Mute", R"({
      "$type": "Template", "name": "Root",
      "components": [{"type": "GreeterUser", "greeter": {"ref": "mute"}}],
      "children": [{"name": "Mute", "id": "mute", "components": [{"type": "GreeterUser"}]}]})");
    EXPECT_EQ(t, nullptr);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("/components/0/greeter"), std::string::npos) << errors.messages[0];
    EXPECT_NE(errors.messages[0].find("has no component of the referenced type"), std::string::npos);
}

}  // namespace
}  // namespace Engine::Testing
