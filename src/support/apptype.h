// Which product this build of the program is.
#pragma once

namespace AppType {

constexpr bool zizozev()
{
    return true;
}

} // namespace AppType
