// The host's yes/no values, as its objects give and take them.
#pragma once

namespace QELtvbsCOM {

enum BoYesNoEnum : int { tNO = 0, tYES = 1 };

}  // namespace QELtvbsCOM
