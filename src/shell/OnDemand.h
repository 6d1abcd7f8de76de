// A control of the main window that is made when first needed: the controls
// of pages not yet shown, the dialogs not yet opened. Using it (->, *, or as
// a pointer) makes it first; comparing it with a pointer never does, as a
// control not yet made cannot be the one compared. IfMade() looks without
// making. MakeAgain() has the next use call the maker once more, for a
// control with something waiting to be put in it.
#pragma once

#include <functional>
#include <utility>

namespace kesta {

template <class T> class OnDemand {
public:
    // `make` must leave the control assigned (operator=).
    explicit OnDemand(std::function<void()> make) : make(std::move(make)) {}
    OnDemand(const OnDemand&) = delete;
    OnDemand& operator=(const OnDemand&) = delete;

    OnDemand& operator=(T* made) {
        control = made;
        return *this;
    }

    T* get() const {
        if (!control || again) {
            again = false;
            make();
        }
        return control;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    // The control if it has been made, else null.
    T* IfMade() const { return control; }
    void MakeAgain() { again = true; }

    template <class P> friend bool operator==(const OnDemand& made, P* other) {
        return other && made.control && made.control == other;
    }

private:
    std::function<void()> make;
    T* control = nullptr;
    mutable bool again = false;
};

} // namespace kesta
