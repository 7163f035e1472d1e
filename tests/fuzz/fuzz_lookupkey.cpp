// Lookup keys of any length up to the key field's 19 characters, made of any characters, for every
// lookup kind: either the bad-key message and no statement, or statements of the program's own
// shapes only.

#include "common/text.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "fuzzinput.h"
#include "lookup/terminallookup.h"
#include "support/recordingbackend.h"
#include "support/statementshapes.h"

#include <cstdlib>

using namespace halvreton;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const lookup::LookupKind kind = lookup::lookupKinds[data[0] % 4];
    const QString key = test::fuzzText(data + 1, size - 1).left(19);

    test::RecordingBackend backend;
    backend.answer("FROM HistPara\r\nWHERE IMEI", test::table({ "IDE" }, { { "0000123" } }));
    backend.answer("FROM HistPara\r\nWHERE SIM", test::table({ "IDE" }, { { "0000123" } }));
    backend.answer("FROM HistLine", test::table({ "IDE", "Line" }, { { "0000123", "5" } }));
    const data::ConnectionSettings connection;
    data::QuerySet queries(backend, connection);

    const lookup::LookupResult result = lookup::runLookup(queries, kind, key);

    if (result.key != trimControlAndBlanks(key))
        std::abort();
    switch (result.outcome) {
    case lookup::LookupOutcome::BadKey:
        if (!backend.statements().isEmpty() || result.message != lookup::badKeyMessage(kind, result.key)
            || result.verdict)
            std::abort();
        break;
    case lookup::LookupOutcome::Completed:
    case lookup::LookupOutcome::Failed:
        if (!isAllDecimalDigits(result.key))
            std::abort();
        for (const QString& statement : backend.texts()) {
            if (!test::programStatementShapes().contains(test::statementShape(statement)))
                std::abort();
        }
        break;
    }
    return 0;
}
