// One module page of the main window ("глобальный модуль" or "выбранный
// модуль"): the module's text and the buttons above it. Controls keep their
// form names: page TabSheet1 / TabSheet4, text RichEdit2 / RichEdit4, markup
// BitBtn1 / BitBtn3, find BitBtn22 / BitBtn21, back BitBtn26 / BitBtn25.
//
// The page exists from the start; what it holds is made by Build(), when the
// page is first shown or its controls are first needed. The pane knows which
// module it shows (ShownModule): a text given before the view is made waits
// for it, and a text the user has changed since is no module any more.
#pragma once

#include "shell/ShownModule.h"

#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QWidget;

namespace kesta {

class TextView;

class ModulePane {
public:
    enum class Kind { Global, Selected };

    // `built` is called once, when Build() has made the controls.
    ModulePane(Kind kind, std::function<void()> built);
    ModulePane(const ModulePane&) = delete;
    ModulePane& operator=(const ModulePane&) = delete;

    // Makes the page's controls, once.
    void Build();
    bool Built() const { return view != nullptr; }

    // The module to show; the view, made or not, takes it when FillView runs.
    void SetModule(ModuleText module);
    // Puts a module text still waiting into the view (made here if need be).
    void FillView();
    // The text to mark up: the one waiting, else the view's (CR LF breaks).
    const std::string& Text() const;
    // Which module Text() is; no address once the user has changed the text.
    ShownModule Shown() const;
    // Where the caret stands, as a place of the module; nullopt without a
    // view, on the marker line or for a text that is no module.
    std::optional<ModulePlace> Here() const;

    QWidget* Page() const { return page; }
    // The controls; null before Build().
    TextView* View() const { return view; }
    QPushButton* MarkUpButton() const { return markUp; }
    QPushButton* FindButton() const { return find; }
    QPushButton* BackButton() const { return back; }

private:
    const Kind kind;
    std::function<void()> built;
    ShownModule shown;
    std::optional<std::string> waiting; // given before the view took it
    int revision = -1;                  // of the view's document once it took the module
    QWidget* page = nullptr;
    TextView* view = nullptr;
    QPushButton* markUp = nullptr;
    QPushButton* find = nullptr;
    QPushButton* back = nullptr;
};

} // namespace kesta
