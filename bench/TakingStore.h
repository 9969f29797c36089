#pragma once
// A local store that takes every row without writing it, for benchmarks whose
// figures are to be the data library's own.
#include "PvData/PimStore.h"

#include <functional>
#include <memory>

namespace bench {

class TakingStore : public IPimStore {
public:
    PimRowResult Load(PVDATATYPE, const std::function<void(std::unique_ptr<CPvItem>)>&) override { return PimRowResult::Done; }
    PimRowResult Add(const CPvItem&) override { return PimRowResult::Done; }
    PimRowResult Rewrite(const CPvItem&) override { return PimRowResult::Done; }
    PimRowResult Delete(PVDATATYPE, long) override { return PimRowResult::Done; }
};

} // namespace bench
