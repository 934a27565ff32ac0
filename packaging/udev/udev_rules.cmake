# vantor_udev_rules(USB_IDS UDISK_VENDORS OUT): the udev lines for the given modules. USB_IDS is
# a comma list of vvvv:pppp pairs (hexadecimal), UDISK_VENDORS a comma list of SCSI vendor
# names (1 to 8 printable characters without quotes). A malformed entry stops the configuration.
function(vantor_udev_rules usb_ids udisk_vendors out)
  set(lines "")
  string(REPLACE "," ";" ids "${usb_ids}")
  foreach(id IN LISTS ids)
    string(STRIP "${id}" id)
    string(TOLOWER "${id}" id)
    if(NOT id MATCHES "^([0-9a-f][0-9a-f][0-9a-f][0-9a-f]):([0-9a-f][0-9a-f][0-9a-f][0-9a-f])$")
      message(FATAL_ERROR "udev rule: '${id}' is not a vendor:product pair (vvvv:pppp)")
    endif()
    string(APPEND lines "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", "
      "ATTR{idVendor}==\"${CMAKE_MATCH_1}\", ATTR{idProduct}==\"${CMAKE_MATCH_2}\", TAG+=\"uaccess\"\n")
  endforeach()
  string(REPLACE "," ";" vendors "${udisk_vendors}")
  foreach(vendor IN LISTS vendors)
    string(STRIP "${vendor}" vendor)
    string(LENGTH "${vendor}" length)
    if(length EQUAL 0 OR length GREATER 8 OR NOT vendor MATCHES "^[ -~]+$"
       OR vendor MATCHES "[\"*?]" OR vendor MATCHES "\\[")
      message(FATAL_ERROR "udev rule: '${vendor}' is not a SCSI vendor name (1 to 8 characters)")
    endif()
    # The kernel shows the vendor field padded with blanks to 8 characters.
    math(EXPR pad "8 - ${length}")
    string(REPEAT " " ${pad} blanks)
    string(APPEND lines "SUBSYSTEM==\"scsi_generic\", SUBSYSTEMS==\"scsi\", "
      "ATTRS{vendor}==\"${vendor}${blanks}\", TAG+=\"uaccess\"\n")
  endforeach()
  if(lines STREQUAL "")
    set(lines "# (no modules built in; add them as shown above)\n")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
