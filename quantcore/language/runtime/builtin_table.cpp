// The one table that names every built-in the interpreter computes and the
// handler of its family. Ids come from the compiler's function table by name,
// so the id of a function is written down in exactly one place.
#include <array>
#include <memory>

#include "quantcore/language/function_table.h"
#include "quantcore/language/runtime/builtins.h"

namespace quantcore::runtime {
namespace {

// clang-format off
const BuiltinEntry kTable[] = {
    // market data, positions and constants
    {L"OPEN", marketData}, {L"HIGH", marketData}, {L"LOW", marketData}, {L"CLOSE", marketData},
    {L"VOL", marketData}, {L"AMOUNT", marketData}, {L"OPENINT", marketData}, {L"QT", marketData},
    {L"ADVANCE", marketData}, {L"DECLINE", marketData}, {L"PINGPAN", marketData}, {L"KONGPAN", marketData},
    {L"BUYVOL", marketData}, {L"SELLVOL", marketData}, {L"ISBUYORDER", marketData},
    {L"ISUP", marketData}, {L"ISDOWN", marketData}, {L"ISEQUAL", marketData}, {L"TR", marketData},
    {L"BARPOS", marketData}, {L"BARSTATUS", marketData}, {L"ISLASTBAR", marketData},
    {L"YEAR", marketData}, {L"MONTH", marketData}, {L"DAY", marketData}, {L"WEEKDAY", marketData},
    {L"HOUR", marketData}, {L"MINUTE", marketData}, {L"DATE", marketData}, {L"TIME", marketData},
    {L"DAYS1970", marketData}, {L"TIME0", marketData},
    {L"DRAWNULL", marketData}, {L"VOLUNIT", marketData}, {L"MINDIFF", marketData}, {L"CAPITAL", marketData},
    {L"STKTYPE", marketData}, {L"DATATYPE", marketData}, {L"DATATYPEM", marketData}, {L"ISSPLIT", marketData},
    {L"CURRENTDATE", marketData}, {L"CURRENTTIME", marketData},
    {L"LYEAR", lunarFields}, {L"LMONTH", lunarFields}, {L"LDAY", lunarFields},
    {L"LSOLARTERM", lunarFields}, {L"LSOLARTERMDAY", lunarFields},
    {L"INDEXO", marketIndex}, {L"INDEXH", marketIndex}, {L"INDEXL", marketIndex}, {L"INDEXC", marketIndex},
    {L"INDEXV", marketIndex}, {L"INDEXA", marketIndex}, {L"INDEXADV", marketIndex}, {L"INDEXDEC", marketIndex},
    {L"BIDPRICE", marketBook}, {L"BIDVOL", marketBook}, {L"ASKPRICE", marketBook}, {L"ASKVOL", marketBook},
    {L"DYNAINFO", marketQuote}, {L"FINANCE", marketQuote}, {L"DYNAINFO2", marketQuote}, {L"FINANCE2", marketQuote},
    {L"D1970TODATE", marketConvert}, {L"DATETOD1970", marketConvert}, {L"T0TOTIME", marketConvert},
    {L"TIMETOT0", marketConvert}, {L"OPENMINUTES", marketConvert}, {L"SYSPARAM", marketConvert},
    {L"DATEDIFF", dateDiff}, {L"FINDINDEXBYTIME", findIndexByTime}, {L"COLORRGB", colorRgb},
    // values that have no source: the argument back, or no values
    {L"SPLIT", argumentBack}, {L"SPLITBARS", argumentBack}, {L"DIVIDEND", argumentBack},
    {L"DIVIDBARS", argumentBack}, {L"SPLITDATA", argumentBack}, {L"EXTDATA", argumentBack},
    {L"ESTDATA", argumentBack}, {L"SELFDATA", argumentBack}, {L"VNTRIIDATA", argumentBack},
    {L"LONDATA", argumentBack}, {L"GALDATA", argumentBack}, {L"FGNDATA", argumentBack},
    {L"TOPDATA", argumentBack}, {L"LSOLARTERMDATE", argumentBack}, {L"OPTIONLASTDAY", argumentBack},
    {L"DS", noValues}, {L"FGALDATA", noValues}, {L"SDFR", noValues}, {L"DEJYR", noValues},
    {L"FBSTDAT", noValues}, {L"CORRTPL", noValues},
    // mathematics and logic
    {L"REVERSE", mathOne}, {L"ABS", mathOne}, {L"SGN", mathOne}, {L"NOT", mathOne}, {L"LOG", mathOne},
    {L"LN", mathOne}, {L"EXP", mathOne}, {L"SQRT", mathOne}, {L"SIN", mathOne}, {L"COS", mathOne},
    {L"TAN", mathOne}, {L"ASIN", mathOne}, {L"ACOS", mathOne}, {L"ATAN", mathOne}, {L"CEILING", mathOne},
    {L"FLOOR", mathOne}, {L"INTPART", mathOne}, {L"FRACPART", mathOne}, {L"ROUND", mathOne},
    {L"RAND", mathOne}, {L"BARSCOUNT", mathOne}, {L"BARSSINCE", mathOne}, {L"BARSLAST", mathOne},
    {L"MOD", mathTwo}, {L"MAX", mathTwo}, {L"MIN", mathTwo}, {L"POW", mathTwo},
    {L"IF", conditionIf}, {L"BETWEEN", betweenRange}, {L"RANGE", betweenRange},
    {L"CROSS", crossing}, {L"LONGCROSS", crossing}, {L"ANY", anyAll}, {L"ALL", anyAll},
    {L"LAST", lastTrue}, {L"VALUEWHEN", valueWhen},
    {L"FILTER", filters}, {L"FILTERX", filters}, {L"ALTFILTER", filters},
    {L"UBOUND", bounds}, {L"LBOUND", bounds}, {L"SETLBOUND", bounds},
    {L"SORT", sorting}, {L"SORTPOS", sorting}, {L"STKINDI", stkIndi},
    // references and moving windows
    {L"REF", window}, {L"REFX", window}, {L"COUNT", window}, {L"SUM", window}, {L"HHV", window},
    {L"LLV", window}, {L"HHVBARS", window}, {L"LLVBARS", window}, {L"MA", window}, {L"EMA", window},
    {L"WMA", window}, {L"DMA", window}, {L"MD", window}, {L"SUMBARS", window}, {L"BACKSET", window},
    {L"HOD", window}, {L"LOD", window}, {L"FFT", window},
    {L"SMA", smaTma}, {L"TMA", smaTma}, {L"SETVAL", setVal},
    // statistics, regression and option pricing
    {L"STD", statistics}, {L"STDP", statistics}, {L"VAR", statistics}, {L"VARP", statistics},
    {L"AVEDEV", statistics}, {L"DEVSQ", statistics}, {L"FORCAST", statistics}, {L"SLOPE", statistics},
    {L"RELATE", relations}, {L"COVAR", relations}, {L"BETA2", relations},
    {L"BETA", betaIndex}, {L"BETAUP", betaIndex}, {L"BETADOWN", betaIndex}, {L"VOLO", volatility},
    {L"OPTION", option}, {L"DELTA", option}, {L"GAMMA", option}, {L"THETA", option},
    {L"VEGA", option}, {L"RHO", option}, {L"IMV", option},
    // drawing
    {L"DRAWICON", drawing}, {L"DRAWLINE", drawing}, {L"POLYLINE", drawing}, {L"STICKLINE", drawing},
    {L"DRAWTEXT", drawing}, {L"DRAWTEXTEX", drawing}, {L"PLAYSOUND", drawing}, {L"DRAWYITEXT", drawing},
    {L"DRAWNUMBER", drawing}, {L"VERTLINE", drawing}, {L"PARTLINE", drawing}, {L"FILLRGN", drawing},
    {L"EXPLAIN", drawing}, {L"EXPLAINEX", drawing}, {L"EXPLAINICON", drawing}, {L"KLINE", drawing},
    {L"DRAWGBK", drawing}, {L"DRAWBKBMP", drawing}, {L"DRAWSL", drawing}, {L"STICKLINEUD", drawing},
    {L"STICKLINEEX", drawing}, {L"PLANELINEEX", drawing}, {L"FILLRGNEX", drawing},
    // text, commodity and block
    {L"STKLABEL", text}, {L"STKNAME", text}, {L"MARKETLABEL", text}, {L"MARKETNAME", text},
    {L"STKNAMEEX", text}, {L"STKLABELN", text}, {L"BLKNAME", text}, {L"INBLOCK", text},
    {L"STKINBLOCK", text}, {L"STKFROMBLK", text}, {L"STKCOUNT", text}, {L"STRCMP", text},
    {L"STRNCMP", text}, {L"STRLEN", text}, {L"LOWERSTR", text}, {L"UPPERSTR", text}, {L"LTRIM", text},
    {L"RTRIM", text}, {L"STRLEFT", text}, {L"STRRIGHT", text}, {L"STRMID", text}, {L"STRFIND", text},
    {L"NUMTOSTR", text}, {L"STRTONUM", text}, {L"F10FIND", text}, {L"F10TEXT", text}, {L"INDINOTE", text},
    {L"TPLDATACOUNT", noEffect}, {L"SELFSTRING", noEffect}, {L"USERNAME", noEffect}, {L"LOGINID", noEffect},
    {L"GETAPPSUBNAME", noEffect}, {L"GETAPPMAINDIR", noEffect}, {L"IVSBS", noEffect},
    {L"IVSPRICE", noEffect}, {L"IVSVOL", noEffect}, {L"FREEMARGIN", noEffect},
    // patterns and turning points
    {L"ZIG", zigzag}, {L"ZIGA", zigzag}, {L"FLATZIG", zigzag}, {L"FLATZIGA", zigzag},
    {L"PEAK", zigzag}, {L"PEAKBARS", zigzag}, {L"TROUGH", zigzag}, {L"TROUGHBARS", zigzag},
    {L"PEAKA", zigzag}, {L"PEAKBARSA", zigzag}, {L"TROUGHA", zigzag}, {L"TROUGHBARSA", zigzag},
    {L"SAR", sar}, {L"SARTURN", sar}, {L"LINEVALUE", lineValue},
    // chip cost distribution
    {L"COST", chipCost}, {L"WINNER", chipCost}, {L"LWINNER", chipCost}, {L"PWINNER", chipCost},
    {L"PPART", chipCost},
    // divination
    {L"ZQDMNUM", divination}, {L"ZQDMSUM", divination}, {L"NUMBERSUM", divination}, {L"KGUA", divination},
    {L"GANZHI", divination}, {L"WUXING", divination}, {L"WXGX", divination}, {L"WXLD", divination},
    {L"WXSS", divination}, {L"DZGX", divination}, {L"DZXH", divination},
};
// clang-format on

struct Index {
    // Direct lookup by id, one slot for each 16-bit value. The braces set every slot to null,
    // which is how findBuiltin reports an id that has no handler.
    std::array<Builtin, 65536> byId{};
    // Fills the slots by resolving each name of kTable through the compiler's function table. If
    // two names resolve to the same id, the later row of kTable replaces the earlier one, so row
    // order matters in that case.
    Index() {
        for (const BuiltinEntry& e : kTable) {
            int id = builtinId(e.name);
            // A name the function table does not know comes back as -1 and is skipped without a
            // message. A misspelt row in kTable therefore shows up only as a null handler for the
            // id it was meant to serve.
            if (id >= 0 && id < 65536) byId[id] = e.handler;
        }
    }
};

// Built on the first call and kept until the program ends. The initialisation of a local static
// runs once even when several threads arrive together, and afterwards the table is only read, so
// lookups need no lock.
const Index& index() {
    // The object holds 65536 handlers, so it is made on the heap; as an ordinary local it would
    // take a large piece of a thread's stack.
    static const auto built = std::make_unique<Index>();
    return *built;
}

}  // namespace

// Gives the id the compiler puts in its code for this word, or -1 when the function table has no
// such row. It says nothing about whether a handler exists: a known function that is absent from
// kTable still has an id here, while findBuiltin returns null for it.
int builtinId(const wchar_t* name) {
    int row = findFunctionByWord(name);
    return row < 0 ? -1 : functionRow(row).nID;
}

// The range test comes first because the array access itself is unchecked. Null covers both an id
// outside 0 to 65535 and one inside it that no row of kTable claimed, so callers must test the
// result before calling it.
Builtin findBuiltin(int id) { return id >= 0 && id < 65536 ? index().byId[id] : nullptr; }

// Lends the static table itself: the pointer stays valid for the whole run and must not be freed.
// Rows come in the order written above, grouped by family and not sorted by name or id, so a
// search has to go through all of count.
const BuiltinEntry* builtinTable(int& count) {
    count = static_cast<int>(std::size(kTable));
    return kTable;
}

// Reduces a stack item to one number: a series gives the value of its newest bar, anything else
// its own fValue. A series of 3 values yields element 2.
float lastValue(const tagSTACKITEM& e) {
    // The check for values has to come before the index, since a size of 0 would read element -1.
    // A series without values gives 0, which the caller cannot tell from a real last value of 0.
    if (isSeries(e)) return hasValues(e.pData) ? e.pData->m_pData[e.pData->m_nSize - 1] : 0.0f;
    return e.fValue;
}

// The id goes unused because the outcome is the same for every function mapped here, whatever its
// arguments.
void noValues(CFncRunner& r, int, int argc) { resultNone(r, argc); }

void argumentBack(CFncRunner& r, int, int argc) {
    // One argument: a number or a string comes back as it is.
    tagSTACKITEM& a = r.Arg(argc, 0);
    // Returning without touching the stack is what hands the argument back: its slot is already
    // the one where the result is expected. That holds for a single argument only, so with two or
    // more, or with a series, the call ends with no values instead. SPLIT(5) stays 5.
    if (argc == 1 && !isSeries(a)) return;
    resultNone(r, argc);
}

// Unlike noValues, this leaves an ordinary number, 0, so an expression around the call goes on
// computing with it: 1 added to such a call gives 1. Any arguments are ignored.
void noEffect(CFncRunner& r, int, int argc) { resultNumber(r, argc, 0); }

}  // namespace quantcore::runtime
