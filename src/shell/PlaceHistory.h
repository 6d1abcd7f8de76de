// The places visited, for Alt+Left and Alt+Right: a jump (to a definition,
// to a search hit) leaves the place it started from behind; going back
// remembers where it came from, so that forward returns there.
#pragma once

#include "index/ModulePlace.h"

#include <deque>
#include <optional>

namespace kesta {

class PlaceHistory {
public:
    static constexpr size_t kMaxPlaces = 200;

    // A jump from `from`: it becomes the place to go back to; forward is forgotten.
    void Left(const ModulePlace& from) {
        if (back.empty() || !(back.back() == from)) Push(back, from);
        forward.clear();
    }
    // The place to go back to from `here`, which forward will then return to.
    std::optional<ModulePlace> Back(const std::optional<ModulePlace>& here) {
        return Step(back, forward, here);
    }
    std::optional<ModulePlace> Forward(const std::optional<ModulePlace>& here) {
        return Step(forward, back, here);
    }
    void Clear() {
        back.clear();
        forward.clear();
    }
    bool CanGoBack() const { return !back.empty(); }
    bool CanGoForward() const { return !forward.empty(); }

private:
    static void Push(std::deque<ModulePlace>& to, const ModulePlace& place) {
        to.push_back(place);
        if (to.size() > kMaxPlaces) to.pop_front();
    }
    static std::optional<ModulePlace> Step(std::deque<ModulePlace>& from, std::deque<ModulePlace>& to,
                                           const std::optional<ModulePlace>& here) {
        if (from.empty()) return std::nullopt;
        ModulePlace target = from.back();
        from.pop_back();
        if (here) Push(to, *here);
        return target;
    }

    std::deque<ModulePlace> back, forward;
};

} // namespace kesta
