#pragma once
// Records of the spot exchange protocol: what the request builders send and
// what the reply readers fill. Field names are the element names on the wire.
// A new record holds the values the protocol calls "new": empty texts, zero
// numbers, except where a field states otherwise.

#include <cstdint>
#include <string>
#include <vector>

// <unistd.h> names SEEK_SET "L_SET", which is also a field of two records:
// include it once here and drop the old alias, so no later include brings
// the macro back.
#include <unistd.h>
#undef L_SET

// Result header: the head of every reply record and on its own the whole
// record of the kinds 0, 2, 4, 6 and 7.
struct ResultHeader {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
};

// ---- Session ------------------------------------------------------------
struct userloginInput {
    std::wstring USER_ID;
    std::wstring PASSWORD;
    std::wstring VERSIONINFO;
};

struct userloginOutput {
    std::int64_t RETCODE = 0;  // > 0: the session id
    std::wstring MESSAGE;
    std::int32_t MODULE_ID = 0;
    std::wstring LAST_TIME;
    std::wstring LAST_IP;
    std::int32_t CHG_PWD = 0;  // 1: change demanded, 2: no change needed
    std::wstring NAME;         // sent as USER_ID by every later request
};

struct check_userOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::int32_t MODULE_ID = 0;
};

struct change_passwordInput {
    std::wstring USER_ID;
    std::wstring OLD_PASSWORD;
    std::wstring NEW_PASSWORD;
    std::int64_t SESSION_ID = 0;
};

struct InformationRecord {
    std::wstring FI;
    double IF = 0, CM = 0, CF = 0, RM = 0, RF = 0, OR_F = 0, OT_F = 0, UF = 0, FEE = 0, PL = 0, IOF = 0,
           HPF = 0, OC = 0, PGF = 0, EQT = 0;
};

struct firm_infoOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::vector<InformationRecord> list;
};

// ---- Orders ---------------------------------------------------------------
struct ordersubmit {
    std::wstring user_id;
    std::wstring reserved;
    std::int32_t BUY_SELL = 1;  // 1 buy, 2 sell
    std::wstring COMMODITY_ID;  // server form: "99" + display code
    double PRICE = 0;
    std::int32_t QTY = 0;
    std::int32_t SETTLE_BASIS = 1;  // 1 open, 2 close
    std::int32_t CLOSEMODE = 1;
    std::int32_t TIMEFLAG = 0;
    std::int64_t SESSION_ID = 0;
};

// The request of every operation that carries one 64-bit number
// (ordercancel: ORDER_NO, querytrade: LAST_TRADE_ID).
struct idRequestRec {
    std::wstring user_id;
    std::int64_t number = 0;
    std::int64_t session_id = 0;
};

// ---- Order and trade queries ---------------------------------------------
struct orderQueryRec {
    std::wstring user_id;
    std::int32_t BUY_SELL = 0;   // below 1: no filter
    std::int64_t ORDER_NO = 0;   // below 1: no filter
    std::wstring COMMODITY_ID;   // empty: all
    std::int64_t session_id = 0;
    std::int32_t STARTNUM = 0;
    std::int32_t RECCNT = 0;     // below 1: sent empty
};

struct orderREC {
    std::int64_t OR_N = 0;
    std::wstring TIME;
    std::int32_t STA = 0, TYPE = 0, SE_F = 0, TR_I = 0, FI_I = 0, CU_I = 0;
    std::wstring CO_I;
    double PRI = 0;
    std::int32_t QTY = 0, BAL = 0;
    double L_P = 0;
    std::wstring WD_T;
    std::int32_t C_F = 0, B_T_T = 0, TIMEFLAG = 0;
};

struct my_order_queryOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::int32_t TTLREC = 0;
    std::int64_t UT = 0;
    std::vector<orderREC> list;
};

struct queryTradeRec {
    std::int64_t TR_N = 0, OR_N = 0;
    std::wstring TI;
    std::int32_t TY = 0, SE_F = 0;
    std::int64_t FI_I = 0, CU_I = 0;
    std::wstring CO_I;
    double PR = 0;
    std::int32_t QTY = 0;
    double O_PR = 0, LIQPL = 0, COMM = 0;
    std::int64_t S_TR_N = 0, A_TR_N = 0;
    std::int32_t TR_T = 0, TIMEFLAG = 0;
};

struct queryTradeOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::vector<queryTradeRec> list;
};

// ---- Holding and commodity queries ---------------------------------------
struct holdingQueryRec {
    std::wstring user_id;
    std::wstring COMMODITY_ID;
    std::int64_t session_id = 0;
    std::int32_t STARTNUM = 0;
    std::int32_t RECCNT = 0;  // below 1: sent empty
    std::wstring SORTFLD;
    std::int32_t ISDESC = 0;
};

struct holdingRec {
    std::wstring CO_I, CU_I;
    std::int32_t BU_H = 0, SE_H = 0, B_V_H = 0, S_V_H = 0;
    double BU_A = 0, SE_A = 0;
    std::int32_t GO_Q = 0;
    double FL_P = 0, MAR = 0, NP_PF = 0;
};

struct holding_queryOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::int32_t TTLREC = 0;
    std::vector<holdingRec> list;
};

struct commodityDataRec {
    std::wstring CO_I, CO_N, L_SET;
    double PR_C = 0, BID = 0, BI_D = 0, OFFER = 0, OF_D = 0, HIGH = 0, LOW = 0, LAST = 0, AVG = 0, CHA = 0,
           VO_T = 0, TT_O = 0;
};

struct commodity_data_queryOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::vector<commodityDataRec> list;
};

struct GoodsInfoRecord {
    std::wstring MA_I, CO_I, CO_N, L_SET;
    std::int32_t STA = 0, CT_S = 0;
    double SPREAD = 0, SP_U = 0, SP_D = 0;
    std::int32_t MA_A = 0;
    double BMA = 0, SMA = 0, BAS = 0, SAS = 0, PR_C = 0, FE_A = 0, TE_T = 0, BCHFE = 0, SCHFE = 0, BCTFE = 0,
           SCTFE = 0, BCFFE = 0, SCFFE = 0, SFE_A = 0, TM_SET = 0, STM_SET = 0;
    std::int32_t BRDID = 0;
    double B_T_M = 0;
};

struct GoodsInfoRecordOutput {
    std::int64_t RETCODE = 0;
    std::wstring MESSAGE;
    std::vector<GoodsInfoRecord> list;
};

// ---- Server time ------------------------------------------------------------
struct sysTimeRequestRec {
    std::wstring user_id;
    std::int64_t LAST_ID = 0;
    std::int32_t TD_CNT = 0;
    std::int64_t session_id = 0;
    bool CU_LG = false;
};

struct tradeNoticeRec {
    std::int64_t OR_N = 0;
    std::wstring CO_I;
    std::int32_t TDQTY = 0;
};

struct sys_time_queryOutput {
    std::int64_t RETCODE = -1;
    std::wstring MESSAGE;
    std::wstring CU_T;
    std::int64_t TV_U = 0;  // the store sets the local clock when it makes a new result
    bool new_trade = false;
    std::vector<tradeNoticeRec> notices;
    std::wstring DAY;
    std::int32_t TD_TTL = 0;
    std::vector<std::wstring> messages;
};
