#pragma once

// The copy rules of the duplication between employers that do more than replace one key range: the monthly
// auxiliary table (1), the service table (4), the DM10 table (5), the category tables (6), the calculation
// system (11), the IRE-TFR table (13) and the payslip fields of the employers database (18).
//
// Each rule makes its own range test through `ctx.intervalloValido` and returns at once, successfully, when the
// table is skipped. Rule 18 reads and writes the employers database only through the target connection: the
// engine attaches ArchErog.mdb to it as `SchemaEroganti` (beside the source ARC04 as "origine") before the
// transaction begins, so that the payslip fields commit or roll back with the target's tables.

#include "duplication/RegoleDuplicazione.h"

namespace Duplicazione {

inline constexpr char16_t SchemaEroganti[] = u"eroganti";

Esito RegolaTabella1(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella4(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella5(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella6(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella11(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella13(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);
Esito RegolaTabella18(const ContestoDuplicazione& ctx, const IntervalliTabella& intervalli);

} // namespace Duplicazione
