#include "shell/RemarksModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace kesta {

RemarksModel::RemarksModel(QObject* parent) : QAbstractItemModel(parent) {}

void RemarksModel::SetFindings(std::vector<Finding> newFindings, std::vector<QString> moduleTitles) {
    beginResetModel();
    findings = std::move(newFindings);
    titles = std::move(moduleTitles);
    byCode.clear();
    for (const Finding& f : findings) ++byCode[f.code];
    Rebuild();
    endResetModel();
}

void RemarksModel::SetFilter(const std::string& newCode, std::optional<CheckSeverity> newSeverity) {
    if (newCode == code && newSeverity == severity) return;
    beginResetModel();
    code = newCode;
    severity = newSeverity;
    Rebuild();
    endResetModel();
}

bool RemarksModel::Passes(const Finding& finding) const {
    return (code.empty() || finding.code == code) && (!severity || finding.severity == *severity);
}

void RemarksModel::Rebuild() {
    rows.clear();
    findingRows.clear();
    headingRows.clear();
    size_t heading = 0;
    for (size_t i = 0; i < findings.size(); ++i) {
        if (!Passes(findings[i])) continue;
        if (headingRows.empty() || findings[rows[heading].finding].module != findings[i].module) {
            heading = rows.size();
            headingRows.push_back(heading);
            rows.push_back({i, 0, -1});
        }
        ++rows[heading].count;
        findingRows.push_back(rows.size());
        rows.push_back({i, 0, static_cast<long>(findingRows.size() - 1)});
    }
}

QString RemarksModel::CountsText() const {
    QStringList parts;
    for (const auto& [c, n] : byCode) parts << QStringLiteral("%1: %2").arg(QString::fromStdString(c)).arg(n);
    return parts.join(QStringLiteral(", "));
}

QModelIndex RemarksModel::Heading(size_t group, int column) const {
    if (group >= headingRows.size()) return {};
    return index(static_cast<int>(headingRows[group]), column);
}

QModelIndex RemarksModel::FindingRow(size_t group, size_t n, int column) const {
    if (group >= headingRows.size()) return {};
    const Row& heading = rows[headingRows[group]];
    if (n >= heading.count) return {};
    return index(static_cast<int>(headingRows[group] + 1 + n), column);
}

const Finding* RemarksModel::FindingAt(const QModelIndex& at) const {
    if (!at.isValid() || static_cast<size_t>(at.row()) >= rows.size()) return nullptr;
    const Row& row = rows[static_cast<size_t>(at.row())];
    return row.number < 0 ? nullptr : &findings[row.finding];
}

QModelIndex RemarksModel::RowOfFinding(size_t n) const {
    return n < findingRows.size() ? index(static_cast<int>(findingRows[n]), 0) : QModelIndex();
}

long RemarksModel::FindingNumber(const QModelIndex& at) const {
    if (!at.isValid() || static_cast<size_t>(at.row()) >= rows.size()) return -1;
    return rows[static_cast<size_t>(at.row())].number;
}

QModelIndex RemarksModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || static_cast<size_t>(row) >= rows.size() || column < 0 ||
        column >= kColumns)
        return {};
    return createIndex(row, column);
}

QModelIndex RemarksModel::parent(const QModelIndex&) const { return {}; }
int RemarksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}
int RemarksModel::columnCount(const QModelIndex&) const { return kColumns; }
bool RemarksModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid(); }

Qt::ItemFlags RemarksModel::flags(const QModelIndex& at) const {
    return at.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant RemarksModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid() || static_cast<size_t>(at.row()) >= rows.size()) return {};
    const Row& row = rows[static_cast<size_t>(at.row())];
    const Finding& finding = findings[row.finding];
    if (role == kHeadingRole) return row.number < 0;
    if (row.number < 0) {
        if (role == Qt::DisplayRole && at.column() == 0) {
            const QString title = finding.module < titles.size() ? titles[finding.module] : QString();
            return QStringLiteral("%1: %2").arg(title).arg(row.count);
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::BackgroundRole) return QBrush(QColor(232, 226, 206));
        return {};
    }
    if (role == Qt::DisplayRole) {
        switch (at.column()) {
        case kLine: return static_cast<qulonglong>(finding.line);
        case kCode: return QString::fromStdString(finding.code);
        case kSeverity:
            return finding.severity == CheckSeverity::Error ? QStringLiteral("ошибка")
                                                            : QStringLiteral("предупреждение");
        case kMessage:
            return QString::fromUtf8(finding.message.data(), static_cast<qsizetype>(finding.message.size()));
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole && at.column() == kSeverity && finding.severity == CheckSeverity::Error)
        return QBrush(QColor(176, 0, 0));
    if (role == Qt::TextAlignmentRole && at.column() == kLine)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && at.column() == kCode)
        if (const CheckRule* rule = FindCheckRule(finding.code)) return QString::fromUtf8(rule->title);
    return {};
}

QVariant RemarksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kLine: return QStringLiteral("Строка");
    case kCode: return QStringLiteral("Код");
    case kSeverity: return QStringLiteral("Важность");
    case kMessage: return QStringLiteral("Замечание");
    default: return {};
    }
}

} // namespace kesta
