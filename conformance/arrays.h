// The judgement of the parameter status array, apart from the driver so that it can be tested on
// every pattern the reference allows.
#pragma once

#include <sql.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kalvar::conformance {

// What is wrong with the statuses a driver wrote after a set where the row at index failed
// (a duplicate key) and the others were good; empty when the reference allows them. Elements the
// driver never wrote hold 0xA5A5. batch: SQLGetInfo(SQL_PARAM_ARRAY_ROW_COUNTS) is SQL_PARC_BATCH,
// so that every set's status is owed; otherwise only the failed set's is judged.
std::string judgeFailedRowStatus(const std::vector<SQLUSMALLINT>& statuses, std::size_t failed,
                                 bool batch);

}  // namespace kalvar::conformance
