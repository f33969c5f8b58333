#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

class RoutineScheduler;

/// An engine subsystem that takes part in the frame (physics, input, tweens, rendering). The
/// world calls each stage on every registered system in registration order.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// One physics step of `fixedDeltaTime`, after the components' FixedUpdate: simulate, then
    /// deliver the step's reports.
    virtual void Simulate(float /*fixedDeltaTime*/) {}
    /// Platform input becomes pointer events, before Update.
    virtual void ProcessInput() {}
    /// After routines resume: tweens advance.
    virtual void Animate(float /*deltaTime*/, float /*unscaledDeltaTime*/) {}
    /// Last stage of the frame; skipped when the world runs headless.
    virtual void Render() {}
};

/// The clock state of one world; `Time` reads it from the current world.
struct Clock {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1.0f;
    bool paused = false;  ///< holds scaled time still whatever `timeScale` is
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double realtimeSinceStartup = 0.0;
    int frameCount = 0;
    bool inFixedTimeStep = false;
};

/// Where the last frame's wall-clock time went, seconds.
struct FrameTimings {
    double simulation = 0.0;  ///< systems' Simulate in the physics steps: the physics engine and its reports
    double logic = 0.0;       ///< components' hooks, input, routines, animation and destroys
    double render = 0.0;      ///< systems' Render
};

/// Owns every game object and runs the frame:
///  1. time: deltaTime = min(elapsed, maximumDeltaTime) * timeScale (0 while paused), frameCount += 1;
///  2. physics steps while the accumulator holds fixedDeltaTime: components' FixedUpdate
///     (creation order), systems' Simulate, then pending destroys;
///  3. systems' ProcessInput;
///  4. components' Update (creation order), each preceded once by Start;
///  5. routines whose wait has ended resume;
///  6. systems' Animate (tweens);
///  7. components' LateUpdate, then pending destroys;
///  8. systems' Render, unless headless.
///
/// Constructing a world makes it the current one until it is destroyed (then the most recent
/// world still alive is current again); during its Frame and its destruction a world is current.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The most recently constructed live world; the engine's free functions act on it.
    static World& Current();
    static bool HasCurrent();

    /// Runs one frame of `elapsedSeconds` of real time.
    void Frame(float elapsedSeconds);
    /// How long the parts of the last Frame took.
    const FrameTimings& LastFrameTimings() const { return timings; }
    bool headless = true;

    Clock clock;

    GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    /// Removes the object (with its children) or component at the next flush point, or at the
    /// first flush once `delaySeconds` of scaled time have passed. It stays usable until then.
    void Destroy(Object* target, float delaySeconds = 0.0f);
    /// Removes it now (OnDisable, then OnDestroy, for the whole subtree). For tools and tests;
    /// game code uses Destroy. Asking again for something already being removed does nothing.
    void DestroyImmediate(Object* target);

    /// Root objects in hierarchy order.
    std::vector<GameObject*> Roots() const;
    /// Components of type T on objects active in the hierarchy (or on all objects), in hierarchy
    /// order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    /// Depth-first pre-order over every root.
    template <class F>
    void VisitObjects(F&& visit, bool includeInactive) const;
    int ObjectCount() const { return static_cast<int>(objects.size()); }

    template <class T, class... Args>
    T& AddSystem(Args&&... args);
    template <class T>
    T* GetSystem() const;

    RoutineScheduler& Routines() { return *routines; }

    /// Counts every change that can alter what a walk over a hierarchy finds: an object created,
    /// re-parented or moved among its siblings, an object switched on or off in the hierarchy, a
    /// component added, anything marked for destruction or removed. Code that gathers a list from
    /// a subtree every step keeps the count it gathered at and gathers again only once the count
    /// has moved on.
    std::uint64_t HierarchyChangeCount() const { return hierarchyChanges; }
    /// Counts every change of a transform (a moved object counts once for itself and once for each
    /// object below it): unchanged since a look means nothing in this world moved.
    std::uint64_t TransformChangeCount() const { return transformChanges; }
    /// Counts the changes of the transforms someone watches (`Transform::AddWatcher`).
    std::uint64_t WatchedTransformChangeCount() const { return watchedTransformChanges; }
    /// Counts every re-parenting (a subset of the hierarchy changes): unchanged since a look means
    /// no object already in the world went to another parent, so depths below the roots still hold.
    std::uint64_t ParentChangeCount() const { return parentChanges; }
    /// Counts every change of the layer of an object with components besides its transform (a
    /// bare object's layer is nobody's yet): unchanged since a look means every layer a component
    /// saw is as it saw it.
    std::uint64_t LayerChangeCount() const { return layerChanges; }

    /// A stretch of transform writes made parents before children (a physics write-back): while
    /// one lives, a transform changed again after a change above it in the same pass is not marked
    /// again, nor is its subtree. Its stamp moves once for the pass, so whoever compares stamps
    /// must do so between passes, not inside one. Passes do not nest.
    class MarkingPass {
    public:
        explicit MarkingPass(World& world) : world(world) { world.markingPass = ++world.markingPasses; }
        ~MarkingPass() { world.markingPass = 0; }
        MarkingPass(const MarkingPass&) = delete;
        MarkingPass& operator=(const MarkingPass&) = delete;

    private:
        World& world;
    };

    /// Called after every flush of destroys; systems use it to drop what died.
    std::vector<std::function<void()>> afterFlush;

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct PendingDestroy {
        Ref<Object> target;
        double dueTime;
        std::uint64_t order;  ///< counts the requests: due ones go in the order they were made
    };
    /// The heap order of the pending destroys: the earliest due (the first asked for among
    /// equals) on top.
    static bool DueAfter(const PendingDestroy& a, const PendingDestroy& b);

    void Register(Component* component);
    void ReleaseSlot(Component* component);
    void OnActiveChanged(GameObject* object);
    void UpdateEnabledState(Component* component);
    void RunPhysicsSteps();
    void CallHook(unsigned hook);
    void FlushDestroys();
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void EnsureAwake(Component* component);
    void NoteHierarchyChange() { ++hierarchyChanges; }

    std::unordered_map<int, std::unique_ptr<GameObject>> objects;
    Transform::ChildList roots;
    std::vector<Component*> components;  ///< creation order; destroyed ones become null
    /// Each slot's `Component::hooks` as of its last tick (0 for a freed slot, and for one found
    /// disabled or inactive until it is enabled and active again): the per-frame hook walks skip
    /// components that tick nothing without touching them.
    std::vector<unsigned> componentHooks;
    std::size_t destroyedComponentSlots = 0;
    std::vector<PendingDestroy> pendingDestroys;  ///< a heap by `DueAfter`
    std::uint64_t destroyRequests = 0;
    std::vector<PendingDestroy> dueScratch;  ///< kept for the next flush's due requests
    std::vector<GameObject*> subtreeScratch;      ///< kept for the next object's destroy
    std::vector<Ref<Component>> hookedScratch;
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems;
    std::unique_ptr<RoutineScheduler> routines;
    double fixedAccumulator = 0.0;
    FrameTimings timings;
    std::uint64_t hierarchyChanges = 0;
    std::uint64_t transformChanges = 0;
    std::uint64_t watchedTransformChanges = 0;
    std::uint64_t parentChanges = 0;
    std::uint64_t layerChanges = 0;
    std::uint64_t markingPasses = 0;  ///< passes begun so far
    std::uint64_t markingPass = 0;    ///< the pass under way, 0 outside one
};

/// Free functions on the current world, in the spirit of a scripting API.
void Destroy(Object* target, float delaySeconds = 0.0f);
void DestroyImmediate(Object* target);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Current().FindObjectsOfType<T>(includeInactive);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = World::Current().FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class F>
void World::VisitObjects(F&& visit, bool includeInactive) const {
    for (Transform* root : roots) root->gameObject()->VisitHierarchy(visit, includeInactive);
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    VisitObjects([&](GameObject* o) {
        o->GetComponents(out);
        return true;
    }, includeInactive);
    return out;
}

template <class T, class... Args>
T& World::AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    systems.emplace_back(std::type_index(typeid(T)), std::move(system));
    return ref;
}

template <class T>
T* World::GetSystem() const {
    for (const auto& [type, system] : systems)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    return nullptr;
}

}  // namespace Engine
