/*
 * Names each lookup kind as the lookup-kind list shows it; a value outside the four enumerators
 * gets an empty string.
 */
#include "lookup/lookupkind.h"

namespace halvreton::lookup {

QString lookupKindText(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Line:
        return QStringLiteral("Línea");
    case LookupKind::Ide:
        return QStringLiteral("IDE");
    case LookupKind::Imei:
        return QStringLiteral("IMEI");
    case LookupKind::Sim:
        return QStringLiteral("SIM");
    }
    return {};
}

} // namespace halvreton::lookup
