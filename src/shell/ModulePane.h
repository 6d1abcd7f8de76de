// One module page of the main window ("глобальный модуль" or "выбранный
// модуль"): the module's text and the buttons above it. Controls keep their
// form names: page TabSheet1 / TabSheet4, text RichEdit2 / RichEdit4, markup
// BitBtn1 / BitBtn3, find BitBtn22 / BitBtn21, back BitBtn26 / BitBtn25.
#pragma once

class QPushButton;
class QWidget;

namespace kesta {

class TextView;

class ModulePane {
public:
    enum class Kind { Global, Selected };

    explicit ModulePane(Kind kind);
    ModulePane(const ModulePane&) = delete;
    ModulePane& operator=(const ModulePane&) = delete;

    QWidget* Page() const { return page; }
    TextView* View() const { return view; }
    QPushButton* MarkUpButton() const { return markUp; }
    QPushButton* FindButton() const { return find; }
    QPushButton* BackButton() const { return back; }

private:
    QWidget* page = nullptr;
    TextView* view = nullptr;
    QPushButton* markUp = nullptr;
    QPushButton* find = nullptr;
    QPushButton* back = nullptr;
};

} // namespace kesta
