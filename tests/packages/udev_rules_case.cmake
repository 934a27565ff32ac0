# One case of the udev rule lines: cmake -DFUNCTIONS=<udev_rules.cmake> -DUSB_IDS=... \
#   -DUDISK_VENDORS=... -DOUTPUT=<file> -P udev_rules_case.cmake
include(${FUNCTIONS})
vantor_udev_rules("${USB_IDS}" "${UDISK_VENDORS}" lines)
file(WRITE ${OUTPUT} "${lines}")
