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
        // Qt reads the patterns from the last parentheses of the description
        // and separates them by blanks only: "(*.jpg;*.jpeg)" would be one
        // pattern that matches no file.
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf(u'(');
        if (open < 0) {
            description += QStringLiteral(" (") + patterns.simplified() + u')';
        } else {
            description = description.left(open) + description.mid(open).replace(u';', u' ').simplified();
        }
        filters.append(description);
    }
    return filters.join(QStringLiteral(";;"));
}

QString ErrorText(const std::exception& error) { return QString::fromLocal8Bit(error.what()); }

}  // namespace dovrel
