# Every third-party library the tree uses, found once so that targets only name them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Boost 1.81 REQUIRED COMPONENTS system)
find_package(OpenSSL 3 REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(sodium REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(argon2 REQUIRED IMPORTED_TARGET libargon2)
pkg_check_modules(olm REQUIRED IMPORTED_TARGET olm)
pkg_check_modules(sqlite3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(spdlog REQUIRED IMPORTED_TARGET spdlog)
pkg_check_modules(fmt REQUIRED IMPORTED_TARGET fmt)
pkg_check_modules(curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(rapidjson REQUIRED IMPORTED_TARGET RapidJSON)
pkg_check_modules(icu REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(vips REQUIRED IMPORTED_TARGET vips)
pkg_check_modules(libxml2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(libmagic REQUIRED IMPORTED_TARGET libmagic)

if(LUMBRIO_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The OS credential store for the desktop program (Secret Service on Linux).
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(Qt6Keychain REQUIRED)
