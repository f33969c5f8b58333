#include "engine/tween/Sequence.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace Engine {

namespace detail {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}

void SequenceCore::Startup() {
    // Children run in timeline order, so a tween that follows another on the same value starts
    // from where the earlier one ended even when one frame covers both.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
}

void SequenceCore::Render(double loopTime) {
    double length = duration;
    double time = 0.0;
    if (length > 0.0) {
        // Linear keeps the clock in double precision, so children meet their places exactly.
        time = ease == Ease::Linear ? loopTime : Progress(loopTime) * length;
        time = std::clamp(time, 0.0, length);
    }
    // Each callback sees the timeline as it stands at its own time, even when a long frame passes
    // several of them: the children placed before it are brought up to it first. Children placed
    // after it at the same time start only once it has run, so a callback can set up what the
    // tween appended after it animates.
    for (Entry& entry : entries) {
        if (entry.tween || entry.fired || entry.time > time + kTimeEpsilon) continue;
        RenderChildren(entry.time, &entry);
        if (killed) return;
        entry.fired = true;
        Fire(entry.callback);
        if (killed) return;
    }
    RenderChildren(time);
}

void SequenceCore::RenderChildren(double time, const Entry* stopAt) {
    for (Entry& entry : entries) {
        if (&entry == stopAt) return;
        if (!entry.tween) continue;
        TweenCore& child = *entry.tween;
        if (child.killed || child.completed) continue;
        if (!child.Alive()) {
            child.KillSilently();
            continue;
        }
        double local = time - entry.time - child.delay;
        if (local < 0.0) continue;
        local = std::min(local, child.FullDuration());
        if (child.started && local == child.position) continue;
        child.GotoPosition(local);
        if (killed) return;
    }
}

void SequenceCore::Rewind() {
    // Latest first, so where several children animate one value the earliest start value stays.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        it->fired = false;
        if (!it->tween) continue;
        TweenCore& child = *it->tween;
        if (!child.started || child.killed) continue;
        child.completed = false;
        child.completedLoops = 0;
        child.position = 0.0;
        if (child.Alive()) child.Rewind();
    }
}

void SequenceCore::OnKilled(bool notify) {
    for (Entry& entry : entries) {
        if (!entry.tween) continue;
        if (notify) entry.tween->Kill(false);
        else entry.tween->KillSilently();
    }
}

}  // namespace detail

// --- building --------------------------------------------------------------------------------

detail::SequenceCore* Sequence::Editable(const char* operation) const {
    auto live = Live();
    auto* sequence = static_cast<detail::SequenceCore*>(live.get());
    if (!sequence) {
        Log::Error(std::string("Sequence::") + operation + ": the sequence has ended");
        return nullptr;
    }
    if (sequence->started || sequence->nested) {
        Log::Error(std::string("Sequence::") + operation +
                   ": a sequence cannot change once it has started or been added to another sequence");
        return nullptr;
    }
    return sequence;
}

void Sequence::Add(double time, const Tween& tween, const char* operation) {
    detail::SequenceCore* sequence = Editable(operation);
    if (!sequence) return;
    std::shared_ptr<detail::TweenCore> child = tween.Live();
    std::string failure;
    if (!child) failure = "the tween has ended";
    else if (child.get() == sequence) failure = "a sequence cannot contain itself";
    else if (child->nested) failure = "the tween already belongs to a sequence";
    else if (child->started) failure = "the tween has already started";
    if (!failure.empty()) {
        Log::Error(std::string("Sequence::") + operation + ": " + failure);
        return;
    }
    if (child->Infinite()) {
        Log::Warning(std::string("Sequence::") + operation + ": an endless tween plays one loop inside a sequence");
        child->loops = 1;
    }
    child->nested = true;
    time = std::max(0.0, time);
    sequence->entries.push_back({time, child, {}, false});
    sequence->lastTweenTime = time;
    double end = time + child->delay + child->FullDuration();
    sequence->duration = static_cast<float>(std::max(static_cast<double>(sequence->duration), end));
}

void Sequence::AddCallback(double time, std::function<void()> callback, const char* operation) {
    detail::SequenceCore* sequence = Editable(operation);
    if (!sequence) return;
    time = std::max(0.0, time);
    sequence->entries.push_back({time, nullptr, std::move(callback), false});
    sequence->duration = static_cast<float>(std::max(static_cast<double>(sequence->duration), time));
}

Sequence& Sequence::Append(const Tween& tween) {
    if (auto* sequence = Editable("Append")) Add(sequence->duration, tween, "Append");
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (auto* sequence = Editable("Join")) Add(sequence->lastTweenTime, tween, "Join");
    return *this;
}

Sequence& Sequence::Insert(float atTime, const Tween& tween) {
    Add(atTime, tween, "Insert");
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* sequence = Editable("AppendInterval")) sequence->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (auto* sequence = Editable("AppendCallback")) AddCallback(sequence->duration, std::move(callback), "AppendCallback");
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> callback) {
    AddCallback(atTime, std::move(callback), "InsertCallback");
    return *this;
}

}  // namespace Engine
