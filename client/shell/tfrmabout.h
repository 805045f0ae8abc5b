#pragma once

#include "client/shell/tfrmbase.h"

namespace mx {

// The about box: program name and versions, the maker's contacts and a legal notice.
class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};

} // namespace mx
