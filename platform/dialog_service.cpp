#include "platform/dialog_service.h"

#include <QStringList>

#include "platform/error_report.h"

namespace dovrel {

QString QtNameFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the parentheses of the description.
        filters.append(parts[i].contains(u'(') ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString ErrorText(const std::exception& error) { return QString::fromLocal8Bit(error.what()); }

}  // namespace dovrel
