// One module page of the main window ("глобальный модуль" or "выбранный
// модуль"): the module's text and the buttons above it. Controls keep their
// form names: page TabSheet1 / TabSheet4, text RichEdit2 / RichEdit4, markup
// BitBtn1 / BitBtn3, find BitBtn22 / BitBtn21, back BitBtn26 / BitBtn25.
//
// The page exists from the start; what it holds is made by Build(), when the
// page is first shown or its controls are first needed.
#pragma once

#include <functional>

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

    QWidget* Page() const { return page; }
    // The controls; null before Build().
    TextView* View() const { return view; }
    QPushButton* MarkUpButton() const { return markUp; }
    QPushButton* FindButton() const { return find; }
    QPushButton* BackButton() const { return back; }

private:
    const Kind kind;
    std::function<void()> built;
    QWidget* page = nullptr;
    TextView* view = nullptr;
    QPushButton* markUp = nullptr;
    QPushButton* find = nullptr;
    QPushButton* back = nullptr;
};

} // namespace kesta
