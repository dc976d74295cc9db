// SPDX-License-Identifier: GPL-3.0-or-later
// The list as one printable page: self-contained HTML in UTF-8, no script and nothing fetched,
// one block per person that printing never splits across pages. Every value is escaped.
#pragma once

#include <string>

#include "exchange/people_format.h"

namespace giftkeeper {

class HtmlPageWriter : public PeopleWriter {
  public:
    void Begin(std::string& out) override;
    void Write(const PersonRecord& person, std::string& out) override;
    void End(std::string& out) override;
};

}  // namespace giftkeeper
