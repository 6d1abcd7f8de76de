#include "shell/ModulePane.h"

#include "platform/qt/Colours.h"
#include "platform/qt/TextView.h"
#include "shell/FormControls.h"

#include <QHBoxLayout>
#include <QTextDocument>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {

ModulePane::ModulePane(Kind kind, std::function<void()> built) : kind(kind), built(std::move(built)) {
    page = Named(new QWidget, kind == Kind::Global ? u"TabSheet1" : u"TabSheet4");
    SetBackground(page, colour::kWindow);
}

void ModulePane::Build() {
    if (Built()) return;
    const bool global = kind == Kind::Global;
    auto* contents = new QWidget;
    SetBackground(contents, colour::kWindow);
    view = Named(new TextView(contents), global ? u"RichEdit2" : u"RichEdit4");
    SetBackground(view, colour::kCream);
    SetTextColour(view, colour::kNavy);
    view->setLineWrapMode(global ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    markUp = Button(contents, global ? u"BitBtn1" : u"BitBtn3", QStringLiteral("Разметка"),
                    QStyle::SP_MediaPlay, global ? QStringLiteral("Разметить") : QString());
    find = SmallButton(contents, global ? u"BitBtn22" : u"BitBtn21", QStyle::SP_FileDialogContentsView,
                       QStringLiteral("Найти"));
    back = SmallButton(contents, global ? u"BitBtn26" : u"BitBtn25", QStyle::SP_ArrowBack,
                       QStringLiteral("Выбор"));
    auto* row = new QHBoxLayout;
    row->addWidget(markUp);
    row->addWidget(find);
    row->addStretch(1);
    row->addWidget(back);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(view, 1);
    PlaceContents(page, contents);
    if (built) built();
}

void ModulePane::SetModule(ModuleText module) {
    shown = ShownModule(module);
    waiting = std::move(module.text);
    revision = -1;
}

void ModulePane::FillView() {
    Build();
    if (!waiting) return;
    view->ClearText();
    view->SetText(*waiting);
    waiting.reset();
    revision = view->document()->revision();
}

const std::string& ModulePane::Text() const {
    static const std::string none;
    if (waiting) return *waiting;
    return view ? view->Text() : none;
}

ShownModule ModulePane::Shown() const {
    ShownModule module = shown;
    if (!waiting && (!view || view->document()->revision() != revision)) module.Forget();
    return module;
}

std::optional<ModulePlace> ModulePane::Here() const {
    if (!view || waiting) return std::nullopt;
    const int line = view->LineFromChar(view->SelStart());
    const int column = view->SelStart() - view->LineIndex(line);
    if (line < 0 || column < 0) return std::nullopt;
    return Shown().AtView({static_cast<uint32_t>(line) + 1, static_cast<uint32_t>(column)},
                          static_cast<uint32_t>(std::max(0, view->SelLength())));
}

} // namespace kesta
