# Build settings: the addresses the game uses, in one place. Included by the
# desktop build and by the web build (programs/web).
set(QUIB_PROMO_LIST_URL "https://quib-studio.example" CACHE STRING "Cross-promotion list address (the list path is appended)")
set(QUIB_STORE_DETAILS_URL "https://play.google.com/store/apps/details?id=" CACHE STRING "Store app-details address")
set(QUIB_PACKAGE_PREFIX "com.quibstudio." CACHE STRING "The maker's package prefix")
set(QUIB_HOME_PAGE_URL "https://quib-studio.example/quib/" CACHE STRING "The app's home page, used in the post texts")
set(QUIB_WEB_GAME_URL "https://quib-studio.example/quib/play/index.html" CACHE STRING "The web game's page, which run links open")
set(QUIB_MAKER_STORE_URL "https://play.google.com/store/apps/developer?id=quib-studio" CACHE STRING "The store page listing the maker's apps")
set(QUIB_HOST_CLASS_PATH "com/quibstudio/quib/AppActivity" CACHE STRING "JNI class path of the host activity")
