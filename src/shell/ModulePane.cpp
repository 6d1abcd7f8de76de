#include "shell/ModulePane.h"

#include "platform/qt/Colours.h"
#include "platform/qt/TextView.h"
#include "shell/FormControls.h"

#include <QHBoxLayout>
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

} // namespace kesta
