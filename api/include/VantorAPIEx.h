/*
 * VantorAPIEx: access to fingerprint modules over a serial port, USB or UDisk.
 *
 * Every module function takes the handle of an open link and the module's 32-bit address
 * (FFFFFFFF by default) and returns a result code: 0 success, -1 to -9 the library's own
 * failures, 1 to 31 and 240 to 246 the module's confirmation codes. PSErr2Str turns any code
 * into a text. Calls on one handle must not overlap; the library takes no locks.
 *
 * Images are 256 x 288 grey pixels, top row first. A USB or UDisk upload delivers one byte per
 * pixel (73,728 bytes); a serial upload two 4-bit pixels per byte (36,864 bytes).
 */
#ifndef VANTOR_API_EX_H
#define VANTOR_API_EX_H

#if defined(_WIN32)
#define PS_API __declspec(dllexport)
#else
#define PS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of one open link, from PSOpenDeviceEx to PSCloseDeviceEx. */
typedef void *DeviceHandle;

/* Link kinds for PSOpenDeviceEx's deviceType. */
#define PS_DEVICE_USB 0
#define PS_DEVICE_SERIAL 1
#define PS_DEVICE_UDISK 2

/* Version of this library and header: major 2 is the SONAME's (libVantorAPIEx.so.2); the minor
 * number grows with additions that keep every earlier call as it was. */
#define PS_VERSION_MAJOR 2
#define PS_VERSION_MINOR 70
#define PS_VERSION "2.70"
/* PS_VERSION_NUMBER >= PS_MAKE_VERSION(2, 70) tests for at least version 2.70. */
#define PS_MAKE_VERSION(major, minor) ((major)*1000 + (minor))
#define PS_VERSION_NUMBER PS_MAKE_VERSION(PS_VERSION_MAJOR, PS_VERSION_MINOR)

/* ---- Result codes ----------------------------------------------------------------------- */

/* Every module function returns one of these (PSErr2Str gives the text). */
#define PS_OK 0

/* The library's own failures. */
#define PS_ERR_SEND (-1)           /* a command or data packet could not be sent */
#define PS_ERR_RECEIVE (-2)        /* no valid answer or data packet in time; a stream failed */
#define PS_ERR_PACKET (-3)         /* an answer that is no answer packet, or a failure mid-stream */
#define PS_ERR_ARGUMENT (-4)       /* an argument out of range; a failed USB control step */
#define PS_ERR_SECURITY_LEVEL (-5) /* invalid security level */
#define PS_ERR_CREATE_FILE (-6)    /* a file could not be created */
#define PS_ERR_OPEN_FILE (-7)      /* a file could not be opened or was too short */
#define PS_ERR_FILE_SIZE (-8)      /* a file has the wrong size, or was written short */
#define PS_ERR_MEMORY (-9)         /* memory allocation failed */

/* The module's confirmation codes, passed through unchanged. */
#define PS_PACKET_ERROR 1         /* the module received a bad packet */
#define PS_NO_FINGER 2            /* no finger on the sensor */
#define PS_IMAGE_FAILED 3         /* capturing the image failed */
#define PS_IMAGE_TOO_LIGHT 4      /* the image is too light */
#define PS_IMAGE_TOO_BLURRED 5    /* the image is too blurred */
#define PS_IMAGE_TOO_DISORDERED 6 /* the image is too disordered */
#define PS_TOO_FEW_FEATURES 7     /* too few feature points */
#define PS_NO_MATCH 8             /* the two templates do not match */
#define PS_NOT_FOUND 9            /* the search found no template */
#define PS_MERGE_FAILED 10        /* merging the character buffers failed */
#define PS_PAGE_OUT_OF_RANGE 11   /* the page id is outside the library */
#define PS_READ_TEMPLATE_FAILED 12
#define PS_UPLOAD_CHAR_FAILED 13
#define PS_CANNOT_RECEIVE_DATA 14 /* the module cannot take the following data packets */
#define PS_UPLOAD_IMAGE_FAILED 15
#define PS_DELETE_FAILED 16
#define PS_EMPTY_FAILED 17
#define PS_SLEEP_FAILED 18
#define PS_WRONG_PASSWORD 19
#define PS_RESET_FAILED 20
#define PS_INVALID_IMAGE 21 /* also PSShowFingerData's "cannot draw" */
#define PS_UPDATE_FAILED 22
#define PS_FINGER_NOT_MOVED 23 /* the finger was left on the sensor or not moved */
#define PS_FLASH_ERROR 24
#define PS_UNDEFINED_ERROR 25
#define PS_INVALID_REGISTER 26
#define PS_REGISTER_VALUE_ERROR 27
#define PS_NOTEPAD_PAGE_ERROR 28
#define PS_PORT_FAILED 29
#define PS_ENROLL_FAILED 30
#define PS_LIBRARY_FULL 31

/* The module's confirmation codes of the firmware-burning exchange. */
#define PS_BURN_DATA_ACK 240        /* data packets follow; answered with F0 when received */
#define PS_BURN_COMMAND_ACK 241     /* data packets follow; the command is answered with F1 */
#define PS_BURN_CHECKSUM_ERROR 242  /* checksum error while burning the internal flash */
#define PS_BURN_PACKET_ID_ERROR 243 /* packet identifier error while burning */
#define PS_BURN_PACKET_SIZE_ERROR 244
#define PS_BURN_CODE_TOO_LONG 245
#define PS_BURN_FLASH_FAILED 246

/* ---- Devices ---------------------------------------------------------------------------- */

/* Opens a module: deviceType 0 USB, 1 serial, 2 UDisk; portNumber the COM number 1..16 and
 * portParameter the baud rate / 9600 (serial only); packetSizeCode 0..3 = 32/64/128/256 bytes
 * per data packet (others 128); deviceIndex the 0-based USB/UDisk module. 0 and *handle set on
 * success, non-zero otherwise. */
PS_API int PSOpenDeviceEx(DeviceHandle *handle, int deviceType, int portNumber, int portParameter,
                          int packetSizeCode, int deviceIndex);
/* Closes every channel of the link and frees the handle. */
PS_API int PSCloseDeviceEx(DeviceHandle handle);
/* Stores the number of USB modules present in *count. */
PS_API int PSGetUSBDevNum(int *count);
/* Stores the number of UDisk modules present in *count. */
PS_API int PSGetUDiskNum(int *count);
/* Extension: where a USB or UDisk module is attached, so that a station can choose the
 * module in a fixture by its port instead of by a number that an empty fixture shifts. The
 * path is the USB port path as the kernel names the device in /sys/bus/usb/devices ("1-1.4":
 * bus 1, port 4 of the hub on port 1); a virtual module's is its socket path. With handle NULL:
 * module deviceIndex of deviceType (PS_DEVICE_USB or PS_DEVICE_UDISK) in the order
 * PSOpenDeviceEx counts them, without opening it; with a handle: the module that handle has
 * open (deviceType and deviceIndex are not used), to confirm after the open that no module
 * plugged in meanwhile moved the index. Writes a NUL-terminated text of at most size bytes.
 * 0 on success; -4 for no such module, a serial handle, or a buffer too small; -1 when the
 * port is not known. */
PS_API int PSGetPortPath(DeviceHandle handle, int deviceType, int deviceIndex, char *path,
                         int size);

/* ---- Single-packet commands ------------------------------------------------------------- */

/* Captures an image into the module's image buffer; 2 = no finger on the sensor. */
PS_API int PSGetImage(DeviceHandle h, unsigned int addr);
/* Captures an image for enrollment; results as PSGetImage. */
PS_API int PSGetImage_Enroll(DeviceHandle h, unsigned int addr);
/* Extracts the features of the image buffer into character buffer bufferId. */
PS_API int PSGenChar(DeviceHandle h, unsigned int addr, int bufferId);
/* Compares character buffers 1 and 2; *score (may be NULL) gets the match score. */
PS_API int PSMatch(DeviceHandle h, unsigned int addr, int *score);
/* Searches the library from startPage over pageCount pages for buffer bufferId (1..3);
 * *pageId and *score get the best page and its score. */
PS_API int PSSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
                    int *pageId, int *score);
/* As PSSearch, with the module's high-speed search. */
PS_API int PSHighSpeedSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage,
                             int pageCount, int *pageId, int *score);
/* Merges the character buffers into one template (left in buffer 1). */
PS_API int PSRegModule(DeviceHandle h, unsigned int addr);
/* Stores character buffer bufferId (1..3) at library page pageId (0..65535). */
PS_API int PSStoreChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId);
/* Loads library page pageId (0..65535) into character buffer bufferId (1..3). */
PS_API int PSLoadChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId);
/* Deletes count (>= 1) templates from startPage (0..65535) on. */
PS_API int PSDelChar(DeviceHandle h, unsigned int addr, int startPage, int count);
/* Deletes every template of the library. */
PS_API int PSEmpty(DeviceHandle h, unsigned int addr);
/* Writes value into module register reg (4 baud multiple, 5 security level, 6 packet-size code). */
PS_API int PSWriteReg(DeviceHandle h, unsigned int addr, int reg, int value);
/* Sets the module's baud rate to baudMultiple x 9600 (register 4). */
PS_API int PSSetBaud(DeviceHandle h, unsigned int addr, int baudMultiple);
/* Sets the module's security level 1..5 (register 5). */
PS_API int PSSetSecurLevel(DeviceHandle h, unsigned int addr, int level);
/* Sets the module's packet-size code 0..3 (register 6); on success the handle uses that size. */
PS_API int PSSetPacketSize(DeviceHandle h, unsigned int addr, int packetSizeCode);
/* Reads the module's 16-byte parameter table into table16 (written only on success). */
PS_API int PSReadParTable(DeviceHandle h, unsigned int addr, unsigned char *table16);
/* Runs the module's own enrollment; *pageId gets the page it stored. */
PS_API int PSEnroll(DeviceHandle h, unsigned int addr, int *pageId);
/* Runs the module's own identification; *pageId gets the page found. */
PS_API int PSIdentify(DeviceHandle h, unsigned int addr, int *pageId);
/* Sets the module password to the 4 bytes password4, sent in array order. */
PS_API int PSSetPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4);
/* Checks the module password (4 bytes in array order); 0 when it matches. */
PS_API int PSVfyPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4);
/* Reads a 4-byte random number into random4 (written only on success). */
PS_API int PSGetRandomData(DeviceHandle h, unsigned int addr, unsigned char *random4);
/* Gives the module the new address newAddress4 (array order); addr is still the old one. */
PS_API int PSSetChipAddr(DeviceHandle h, unsigned int addr, const unsigned char *newAddress4);
/* Sends the port-control command with one value byte. */
PS_API int PSPortControl(DeviceHandle h, unsigned int addr, int value);
/* Asks the module to make a binary image of the image buffer (value selects the kind). */
PS_API int PSGenBinImage(DeviceHandle h, unsigned int addr, int value);
/* Stores the number of templates in the library in *count. */
PS_API int PSTemplateNum(DeviceHandle h, unsigned int addr, int *count);
/* Reads index page `page` into table32: bit j of byte i set = page page*256 + i*8 + j is used. */
PS_API int PSReadIndexTable(DeviceHandle h, unsigned int addr, int page, unsigned char *table32);
/* Stores the template length used by USB/UDisk template transfers (512 at load) in *length. */
PS_API int PSGetCharLen(int *length);
/* Sets the template length used by USB/UDisk template transfers (512 or 1024). */
PS_API int PSSetCharLen(int length);

/* ---- Transfers -------------------------------------------------------------------------- */
/* An upload that stops before the whole object has come (a serial stream that stops, a USB or
 * UDisk read that brings fewer bytes than the template, image or page) returns -2; the caller's
 * buffer then holds a partial object. A download the module refuses returns non-zero. */

/* Uploads character buffer bufferId (1..3) into data (room for 2048 bytes); *length = bytes. */
PS_API int PSUpChar(DeviceHandle h, unsigned int addr, int bufferId, unsigned char *data,
                    int *length);
/* Downloads length (>= 1, at most 2048) template bytes into character buffer bufferId. */
PS_API int PSDownChar(DeviceHandle h, unsigned int addr, int bufferId, const unsigned char *data,
                      int length);
/* Uploads character buffer bufferId into the file at path (raw bytes). */
PS_API int PSUpChar2File(DeviceHandle h, unsigned int addr, int bufferId, const char *path);
/* Downloads the template file at path (raw bytes, at most 2048) into buffer bufferId. */
PS_API int PSDownCharFromFile(DeviceHandle h, unsigned int addr, int bufferId, const char *path);
/* Uploads the image buffer into image (room for 73,728 bytes); *length = bytes received. */
PS_API int PSUpImage(DeviceHandle h, unsigned int addr, unsigned char *image, int *length);
/* Downloads an image into the module's image buffer (layout as PSGetImgDataFromBMP gives). */
PS_API int PSDownImage(DeviceHandle h, unsigned int addr, const unsigned char *image, int length);
/* Reads the module's 512-byte information page into page512. */
PS_API int PSReadInfPage(DeviceHandle h, unsigned int addr, unsigned char *page512);
/* Writes 32 bytes into notepad page `page` (0..15). */
PS_API int PSWriteInfo(DeviceHandle h, unsigned int addr, int page, const unsigned char *data32);
/* Reads notepad page `page` (0..15) into data32. */
PS_API int PSReadInfo(DeviceHandle h, unsigned int addr, int page, unsigned char *data32);

/* ---- Images ----------------------------------------------------------------------------- */

/* Writes an uploaded image as a 256 x 288 8-bit grey BMP file; the layout (packed or full) is
 * that of the link kind most recently opened. -6 when the file cannot be created. */
PS_API int PSImgData2BMP(const unsigned char *image, const char *path);
/* Reads the pixels of a BMP file (at least 74,806 bytes) into image for download on h's link. */
PS_API int PSGetImgDataFromBMP(DeviceHandle h, const char *path, unsigned char *image, int *length);
/* Builds the 74,806-byte BMP of a full image in bmp; with image or bmp NULL stores the buffer
 * size to provide (75,258) in *length. */
PS_API int PSFingerData2BMPData(const unsigned char *image, unsigned char *bmp, int *length);
/* Draws a full image 1:1 at the top-left of the X11 window whose id `window` holds; 21 when it
 * cannot draw. */
PS_API int PSShowFingerData(void *window, const unsigned char *image);

/* ---- Texts ------------------------------------------------------------------------------ */

/* Text of a result code in the system language (Chinese for zh_CN, else English), UTF-8.
 * The pointer stays valid until the next call. */
PS_API const char *PSErr2Str(int code);

/* ---- Firmware --------------------------------------------------------------------------- */

/* Burns a code image (bytes swapped in pairs in place) into the module; mode is passed on. */
PS_API int PSBurnCode(DeviceHandle h, unsigned int addr, int mode, unsigned char *code, int length);
/* Starts the online update: PSBurnCode with mode 1. */
PS_API int PSUpdatOnline(DeviceHandle h, unsigned int addr, unsigned char *code, int length);
/* Sends the user-defined instruction with its two parameter bytes. */
PS_API int PSDoUserDefine(DeviceHandle h, unsigned int addr, int first, int second);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_API_EX_H */
