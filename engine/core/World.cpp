#include "engine/core/World.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace Engine {

namespace {
World* currentWorld = nullptr;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Every live world in order of construction; the last is current again when the current ends.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> live;
    return live;
}

// Two destroys due "at the same time" must not miss each other by the few ulps that sums of a
// fixed frame time drift (the routines' waits use the same slack).
constexpr double kTimeSlack = 1e-6;
}  // namespace

World::World() : routines(std::make_unique<RoutineScheduler>(clock)) {
    LiveWorlds().push_back(this);
    currentWorld = this;
}

World::~World() {
    // Current while it ends, so OnDestroy hooks and routine locals act on this world.
    World* outer = currentWorld;
    currentWorld = this;
    // Objects first (their OnDestroy may still reach systems and routines), then routines, then
    // systems in reverse order of registration.
    while (!roots.empty()) DestroyObjectNow(roots.back()->gameObject());
    routines->KillAll();
    routines.reset();
    while (!systems.empty()) systems.pop_back();
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    currentWorld = outer != this ? outer : (live.empty() ? nullptr : live.back());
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
    transform->homeWorld = this;
    object->transformComponent = transform;
    object->AttachComponent(transform, nullptr);
    roots.push_back(transform);
    NoteHierarchyChange();
    if (parent) transform->SetParent(parent, false);
    return object;
}

void World::Register(Component* component) {
    component->worldSlot = components.size();
    components.push_back(component);
    componentHooks.push_back(component->hooks);
}

void World::ReleaseSlot(Component* component) {
    if (component->worldSlot < components.size() && components[component->worldSlot] == component) {
        components[component->worldSlot] = nullptr;
        componentHooks[component->worldSlot] = 0;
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

void World::UpdateEnabledState(Component* component) {
    // Every way of becoming active and enabled comes through here: the hook walks take the
    // component again if they had set it aside.
    if (component->worldSlot < components.size() && components[component->worldSlot] == component)
        componentHooks[component->worldSlot] = component->hooks;
    // On its way out a component may still be disabled, never awoken or enabled.
    if (component->IsMarkedForDestroy()) {
        if (component->enableNotified) {
            component->enableNotified = false;
            component->OnDisable();
        }
        return;
    }
    // Awake comes with the object's first activity, enabled or not.
    if (!component->awoken && component->gameObject()->activeInHierarchy()) {
        Ref<Component> alive(component);
        EnsureAwake(component);
        if (!alive || component->IsMarkedForDestroy()) return;
    }
    bool shouldBeEnabled = component->enabledSelf && component->gameObject()->activeInHierarchy();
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
    // Routines die with their owner's activity at once, not at the next routine stage: an object
    // switched off and on again within a frame must not keep them.
    if (!root->activeInHierarchy()) routines->DropOrphans();
}

// --- destruction -----------------------------------------------------------------------------

void World::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroying a Transform is not allowed; destroy its game object instead");
        return;
    }
    pendingDestroys.push_back({Ref<Object>(target), clock.time + std::max(0.0f, delaySeconds), destroyRequests++});
    std::push_heap(pendingDestroys.begin(), pendingDestroys.end(), DueAfter);
    if (delaySeconds <= 0.0f) {
        target->markedForDestroy = true;
        NoteHierarchyChange();
    }
}

void World::DestroyImmediate(Object* target) {
    if (!target || target->destroying) return;
    if (auto* object = dynamic_cast<GameObject*>(target)) DestroyObjectNow(object);
    else if (auto* transform = dynamic_cast<Transform*>(target)) DestroyObjectNow(transform->gameObject());
    else if (auto* component = dynamic_cast<Component*>(target)) DestroyComponentNow(component);
}

bool World::DueAfter(const PendingDestroy& a, const PendingDestroy& b) {
    return a.dueTime != b.dueTime ? a.dueTime > b.dueTime : a.order > b.order;
}

void World::FlushDestroys() {
    if (pendingDestroys.empty()) return;
    // The due requests come off the top of the heap without a look at those still waiting
    // (debris waiting out its lifetime), then go in the order they were made.
    std::vector<PendingDestroy> due = std::move(dueScratch);
    due.clear();
    while (!pendingDestroys.empty() && pendingDestroys.front().dueTime <= clock.time + kTimeSlack) {
        std::pop_heap(pendingDestroys.begin(), pendingDestroys.end(), DueAfter);
        due.push_back(std::move(pendingDestroys.back()));
        pendingDestroys.pop_back();
    }
    std::sort(due.begin(), due.end(), [](const PendingDestroy& a, const PendingDestroy& b) { return a.order < b.order; });
    for (auto& p : due)
        if (Object* target = p.target.get()) DestroyImmediate(target);
    due.clear();
    dueScratch = std::move(due);
    for (auto& callback : afterFlush) callback();
}

void World::DestroyComponentNow(Component* component) {
    GameObject* owner = component->gameObject();
    if (component->destroying || owner->destroying) return;  // already on its way out
    component->destroying = true;
    component->markedForDestroy = true;
    NoteHierarchyChange();
    // The hooks may destroy the owner, which takes this component with it.
    Ref<Component> alive(component);
    UpdateEnabledState(component);
    if (alive && component->awoken) component->OnDestroy();
    if (!alive) return;
    routines->StopAll(component);
    auto& list = owner->components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == component; });
    if (it == list.end()) return;
    ReleaseSlot(component);
    list.erase(it);
    NoteHierarchyChange();
}

void World::DestroyObjectNow(GameObject* object) {
    if (object->destroying) return;
    // The lists come from the last destroy (debris goes by the thousand); one that a hook's own
    // destroy took meanwhile is simply made anew.
    std::vector<GameObject*> subtree = std::move(subtreeScratch);
    std::vector<Ref<Component>> hooked = std::move(hookedScratch);
    subtree.clear();
    hooked.clear();
    // Descendants already on their way out (a hook of theirs destroys this ancestor) are cut
    // loose and left to the destroy that began them.
    std::vector<Transform*> cutLoose;
    object->VisitHierarchy([&](GameObject* o) {
        if (o->destroying) {
            cutLoose.push_back(o->transform());
            return false;
        }
        o->destroying = true;
        o->markedForDestroy = true;
        subtree.push_back(o);
        return true;
    });
    NoteHierarchyChange();
    for (Transform* t : cutLoose) {
        t->RemoveFromParentList();
        t->parentTransform = nullptr;
    }

    // OnDisable then OnDestroy for the whole subtree (pre-order). The hooks may add or destroy
    // components and objects, so they run over a snapshot that tells the survivors.
    for (GameObject* o : subtree)
        for (const auto& c : o->components) {
            if (c->destroying) continue;  // its own destroy is under way and has run its hooks
            c->destroying = true;
            c->markedForDestroy = true;
            hooked.emplace_back(c.get());
        }
    for (auto& c : hooked)
        if (c) UpdateEnabledState(c.get());
    for (auto& c : hooked)
        if (c && c->awoken) c->OnDestroy();

    // Objects a hook parented under the dying ones go with them, with their own hooks.
    for (GameObject* o : subtree)
        for (std::size_t i = 0; i < o->transform()->children.size();) {
            GameObject* child = o->transform()->children[i]->gameObject();
            if (child->destroying) {
                ++i;
                continue;
            }
            DestroyObjectNow(child);
        }

    Transform* transform = object->transform();
    transform->RemoveFromParentList();
    // The parent's pose, and so its other children's, stays as it was: only flag the change.
    if (transform->parentTransform) transform->parentTransform->hasChanged = true;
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
    NoteHierarchyChange();
    hooked.clear();
    subtreeScratch = std::move(subtree);
    hookedScratch = std::move(hooked);
}

// --- the frame -------------------------------------------------------------------------------

void World::CallHook(unsigned hook) {
    std::size_t count = components.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!(componentHooks[i] & hook)) continue;
        Component* c = components[i];
        if (!c || !(c->hooks & hook) || c->IsMarkedForDestroy()) continue;
        // Set aside until it is enabled and active again, so that the walks pass it untouched.
        if (!c->isActiveAndEnabled()) {
            componentHooks[i] = 0;
            continue;
        }
        // A freed component leaves a null slot behind (slots are only compacted after the frame).
        auto stillHere = [&] { return components[i] == c && !c->IsMarkedForDestroy() && c->isActiveAndEnabled(); };
        try {
            if (!c->started) {
                if (hook == Component::kLateUpdateHook) continue;
                c->started = true;
                c->Start();
                // Start may have destroyed, disabled or deactivated it.
                if (!stillHere()) continue;
            }
            switch (hook) {
                case Component::kFixedUpdateHook: c->FixedUpdate(); break;
                case Component::kUpdateHook: c->Update(); break;
                case Component::kLateUpdateHook: c->LateUpdate(); break;
            }
            // A base hook clears its bit: the walks skip that hook of this component from now on.
            if (components[i] == c) componentHooks[i] = c->hooks;
        } catch (const std::exception& e) {
            Log::Exception(e, components[i] == c ? c : nullptr);
        } catch (...) {
            Log::Exception("unknown exception in a component hook", "", components[i] == c ? c : nullptr);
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
        // By index: a stage may install a system (the first tween made in a contact report).
        const auto simulateStart = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < systems.size(); ++i) systems[i].second->Simulate(clock.fixedDeltaTime);
        timings.simulation += SecondsSince(simulateStart);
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
    clock.deltaTime = clock.paused ? 0.0f : std::min(elapsed, clock.maximumDeltaTime) * clock.timeScale;
    clock.unscaledTime += elapsed;
    clock.realtimeSinceStartup += elapsed;
    clock.time += clock.deltaTime;
    clock.frameCount += 1;

    timings = {};
    const auto frameStart = std::chrono::steady_clock::now();
    RunPhysicsSteps();
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i].second->ProcessInput();
    CallHook(Component::kUpdateHook);
    routines->ResumeReady();
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i].second->Animate(clock.deltaTime, clock.unscaledDeltaTime);
    CallHook(Component::kLateUpdateHook);
    FlushDestroys();
    timings.logic = SecondsSince(frameStart) - timings.simulation;
    if (!headless) {
        const auto renderStart = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < systems.size(); ++i) systems[i].second->Render();
        timings.render = SecondsSince(renderStart);
    }

    if (destroyedComponentSlots > components.size() / 2) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (!components[i]) continue;
            components[kept] = components[i];
            componentHooks[kept] = componentHooks[i];
            components[kept]->worldSlot = kept;
            ++kept;
        }
        components.resize(kept);
        componentHooks.resize(kept);
        destroyedComponentSlots = 0;
    }
    currentWorld = outer;
}

void Destroy(Object* target, float delaySeconds) { World::Current().Destroy(target, delaySeconds); }
void DestroyImmediate(Object* target) { World::Current().DestroyImmediate(target); }

}  // namespace Engine
