// Boost.URL ships as sources on Debian; it is compiled into this library once.
#include <boost/url/src.hpp>
