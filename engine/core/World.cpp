#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace Engine {

namespace {
World* currentWorld = nullptr;
}

World::World() : routines(std::make_unique<RoutineScheduler>(clock)), previousCurrent(currentWorld) {
    currentWorld = this;
}

World::~World() {
    // Objects first (their OnDestroy may still reach systems and routines), then routines, then
    // systems in reverse order of registration.
    while (!roots.empty()) DestroyObjectNow(roots.back()->gameObject());
    routines.reset();
    while (!systems.empty()) systems.pop_back();
    if (currentWorld == this) currentWorld = previousCurrent;
}

World& World::Current() {
    if (!currentWorld) throw std::logic_error("no current Engine::World");
    return *currentWorld;
}

bool World::HasCurrent() { return currentWorld != nullptr; }

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* object = owned.get();
    objects.emplace(object->GetInstanceID(), std::move(owned));
    auto* transform = new Transform();
    object->transformComponent = transform;
    object->AttachComponent(transform, nullptr);
    roots.push_back(transform);
    if (parent) transform->SetParent(parent, false);
    return object;
}

void World::Register(Component* component) {
    component->worldSlot = components.size();
    components.push_back(component);
}

void World::ReleaseSlot(Component* component) {
    if (component->worldSlot < components.size() && components[component->worldSlot] == component) {
        components[component->worldSlot] = nullptr;
        ++destroyedComponentSlots;
    }
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    out.reserve(roots.size());
    for (Transform* root : roots) out.push_back(root->gameObject());
    return out;
}

// --- lifecycle -------------------------------------------------------------------------------

void World::EnsureAwake(Component* component) {
    if (component->awoken || !component->gameObject()->activeInHierarchy()) return;
    component->awoken = true;
    component->Awake();
}

void World::EnsureStarted(Component* component) {
    if (component->started) return;
    component->started = true;
    component->Start();
}

void World::UpdateEnabledState(Component* component) {
    if (component->IsMarkedForDestroy() && component->enableNotified) {
        component->enableNotified = false;
        component->OnDisable();
        return;
    }
    bool shouldBeEnabled = component->enabledSelf && component->gameObject()->activeInHierarchy();
    if (shouldBeEnabled) EnsureAwake(component);
    if (shouldBeEnabled == component->enableNotified) return;
    component->enableNotified = shouldBeEnabled;
    if (shouldBeEnabled) component->OnEnable();
    else component->OnDisable();
}

void World::OnActiveChanged(GameObject* root) {
    // Collect first: hooks may change the hierarchy while they run.
    std::vector<Ref<Component>> affected;
    root->VisitHierarchy([&](GameObject* o) {
        for (const auto& c : o->components) affected.emplace_back(c.get());
        return true;
    });
    for (auto& c : affected)
        if (c) UpdateEnabledState(c.get());
}

// --- destruction -----------------------------------------------------------------------------

void World::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroying a Transform is not allowed; destroy its game object instead");
        return;
    }
    pendingDestroys.push_back({Ref<Object>(target), clock.time + std::max(0.0f, delaySeconds)});
    if (delaySeconds <= 0.0f) target->markedForDestroy = true;
}

void World::DestroyImmediate(Object* target) {
    if (!target) return;
    if (auto* object = dynamic_cast<GameObject*>(target)) DestroyObjectNow(object);
    else if (auto* transform = dynamic_cast<Transform*>(target)) DestroyObjectNow(transform->gameObject());
    else if (auto* component = dynamic_cast<Component*>(target)) DestroyComponentNow(component);
}

void World::FlushDestroys() {
    if (pendingDestroys.empty()) return;
    std::vector<PendingDestroy> due;
    auto keep = std::stable_partition(pendingDestroys.begin(), pendingDestroys.end(),
                                      [&](const PendingDestroy& p) { return p.target && p.dueTime > clock.time; });
    due.assign(std::make_move_iterator(keep), std::make_move_iterator(pendingDestroys.end()));
    pendingDestroys.erase(keep, pendingDestroys.end());
    for (auto& p : due)
        if (Object* target = p.target.get()) DestroyImmediate(target);
    for (auto& callback : afterFlush) callback();
}

void World::DestroyComponentNow(Component* component) {
    GameObject* owner = component->gameObject();
    component->markedForDestroy = true;
    UpdateEnabledState(component);
    if (component->awoken) component->OnDestroy();
    routines->StopAll(component);
    auto& list = owner->components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == component; });
    if (it == list.end()) return;
    ReleaseSlot(component);
    list.erase(it);
}

void World::DestroyObjectNow(GameObject* object) {
    // OnDisable then OnDestroy for the whole subtree (pre-order), then free it bottom-up.
    std::vector<GameObject*> subtree;
    object->VisitHierarchy([&](GameObject* o) {
        o->markedForDestroy = true;
        subtree.push_back(o);
        return true;
    });
    for (GameObject* o : subtree)
        for (const auto& c : o->components) {
            c->markedForDestroy = true;
            UpdateEnabledState(c.get());
        }
    for (GameObject* o : subtree)
        for (const auto& c : o->components)
            if (c->awoken) c->OnDestroy();

    Transform* transform = object->transform();
    transform->RemoveFromParentList();
    if (transform->parentTransform) transform->parentTransform->MarkDirty();
    transform->parentTransform = nullptr;
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        routines->StopAll(o);
        for (const auto& c : o->components) {
            routines->StopAll(c.get());
            ReleaseSlot(c.get());
        }
        // Components go in reverse order of creation; the Transform, added first, goes last.
        while (!o->components.empty()) o->components.pop_back();
        objects.erase(o->GetInstanceID());
    }
}

// --- the frame -------------------------------------------------------------------------------

void World::CallHook(unsigned hook) {
    std::size_t count = components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components[i];
        if (!c || !(c->hooks & hook) || c->IsMarkedForDestroy() || !c->isActiveAndEnabled()) continue;
        if (hook != Component::kLateUpdateHook) EnsureStarted(c);
        if (!c->started) continue;
        try {
            switch (hook) {
                case Component::kFixedUpdateHook: c->FixedUpdate(); break;
                case Component::kUpdateHook: c->Update(); break;
                case Component::kLateUpdateHook: c->LateUpdate(); break;
            }
        } catch (const std::exception& e) {
            Log::Exception(e, c);
        }
    }
}

void World::RunPhysicsSteps() {
    fixedAccumulator += clock.deltaTime;
    // A tiny tolerance keeps a frame time of exactly k fixed steps from losing one to rounding.
    const double step = clock.fixedDeltaTime;
    while (fixedAccumulator + 1e-7 >= step && step > 0.0) {
        fixedAccumulator -= step;
        clock.fixedTime += step;
        clock.inFixedTimeStep = true;
        CallHook(Component::kFixedUpdateHook);
        for (auto& [type, system] : systems) system->Simulate(clock.fixedDeltaTime);
        clock.inFixedTimeStep = false;
        FlushDestroys();
    }
    if (fixedAccumulator < 0.0) fixedAccumulator = 0.0;
}

void World::Frame(float elapsedSeconds) {
    World* outer = currentWorld;
    currentWorld = this;

    float elapsed = std::max(0.0f, elapsedSeconds);
    clock.unscaledDeltaTime = elapsed;
    clock.deltaTime = std::min(elapsed, clock.maximumDeltaTime) * clock.timeScale;
    clock.unscaledTime += elapsed;
    clock.realtimeSinceStartup += elapsed;
    clock.time += clock.deltaTime;
    clock.frameCount += 1;

    RunPhysicsSteps();
    for (auto& [type, system] : systems) system->ProcessInput();
    CallHook(Component::kUpdateHook);
    routines->ResumeReady();
    for (auto& [type, system] : systems) system->Animate(clock.deltaTime, clock.unscaledDeltaTime);
    CallHook(Component::kLateUpdateHook);
    FlushDestroys();
    if (!headless)
        for (auto& [type, system] : systems) system->Render();

    if (destroyedComponentSlots > components.size() / 2) {
        components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
        for (std::size_t i = 0; i < components.size(); ++i) components[i]->worldSlot = i;
        destroyedComponentSlots = 0;
    }
    currentWorld = outer;
}

void Destroy(Object* target, float delaySeconds) { World::Current().Destroy(target, delaySeconds); }
void DestroyImmediate(Object* target) { World::Current().DestroyImmediate(target); }

}  // namespace Engine
