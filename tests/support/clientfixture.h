#pragma once

#include "client/shell/context.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

namespace mx::test {

// A fresh account set with the windows' context and recorded message boxes, the operator
// logged in as admin ("管理员").
struct ClientFixture {
    TestAccountSet set;
    ClientContext ctx{set.tdm(), set.params()};
    RecordingSink sink;
    ClientFixture()
    {
        set.params().CurUserName = QStringLiteral("管理员");
        set.params().CurUserCode = QStringLiteral("admin");
    }
};

} // namespace mx::test
