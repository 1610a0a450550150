# A build under ThreadSanitizer, for the tiers that run threads side by side (the flash run's
# worker and the front end, the launcher's database forwarder, the window's feed).
add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)
