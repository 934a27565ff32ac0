/*
 * VantorAPIEx: access to fingerprint modules over a serial port, USB or UDisk.
 *
 * Every module function takes the handle of an open link and the module's 32-bit address
 * (FFFFFFFF by default) and returns a result code: 0 success, -1 to -10 the library's own
 * failures, 1 to 31 and 240 to 246 the module's confirmation codes. PSErr2Str turns any code
 * into a text. Calls on one handle must not overlap; the library takes no locks.
 *
 * Each function's comment ends in three parts: "Returns:" the codes that come back, "NULL:"
 * which pointers may be NULL, and "On failure:" what is written when the result is not 0.
 * Additions after the functions keep that form; docs/library.md is built from these comments
 * (scripts/library-docs).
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
#define PS_VERSION_MINOR 72
#define PS_VERSION "2.72"
/* PS_VERSION_NUMBER >= PS_MAKE_VERSION(2, 72) tests for at least version 2.72. */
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
#define PS_ERR_CANCELED (-10)      /* PSCancel ended the transfer; the link stays usable */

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

/* Opens a module: deviceType PS_DEVICE_USB, PS_DEVICE_SERIAL or PS_DEVICE_UDISK; for serial
 * portNumber is the COM number 1..16 (/dev/ttyUSB<n-1>, or the path in $VANTOR_COM<n>) and
 * portParameter the baud rate / 9600 (1, 2, 4, 6, 12, 24 or 48); packetSizeCode 0..3 =
 * 32/64/128/256 bytes per data packet (others 128); deviceIndex the 0-based USB/UDisk module
 * (real modules first, then virtual ones). The call also sets the image layout PSImgData2BMP
 * assumes to that of deviceType, whatever the outcome.
 * Returns: 0; -4 handle NULL; -9 no memory; -1 anything else (an unknown deviceType, a port or
 *   rate out of range, no such module, a port that cannot be opened).
 * NULL: handle must not be NULL.
 * On failure: *handle is not written. */
PS_API int PSOpenDeviceEx(DeviceHandle *handle, int deviceType, int portNumber, int portParameter,
                          int packetSizeCode, int deviceIndex);
/* Closes every channel of the link and frees the handle, which must not be used again.
 * Returns: 0; -1 handle NULL.
 * NULL: handle may be NULL (-1, nothing done).
 * On failure: nothing is written. */
PS_API int PSCloseDeviceEx(DeviceHandle handle);
/* Stores the number of USB modules present (real and virtual) in *count.
 * Returns: 0; -4 count NULL.
 * NULL: count must not be NULL.
 * On failure: nothing is written. */
PS_API int PSGetUSBDevNum(int *count);
/* Stores the number of UDisk modules present (real and virtual) in *count.
 * Returns: 0; -4 count NULL.
 * NULL: count must not be NULL.
 * On failure: nothing is written. */
PS_API int PSGetUDiskNum(int *count);
/* Extension: where a USB or UDisk module is attached, so that a station can choose the
 * module in a fixture by its port instead of by a number that an empty fixture shifts. The
 * path is the USB port path as the kernel names the device in /sys/bus/usb/devices ("1-1.4":
 * bus 1, port 4 of the hub on port 1); a virtual module's is its socket path. With handle NULL:
 * module deviceIndex of deviceType (PS_DEVICE_USB or PS_DEVICE_UDISK) in the order
 * PSOpenDeviceEx counts them, without opening it; with a handle: the module that handle has
 * open (deviceType and deviceIndex are not used), to confirm after the open that no module
 * plugged in meanwhile moved the index. With handle NULL and deviceType PS_DEVICE_SERIAL:
 * the device path that PSOpenDeviceEx opens for COM deviceIndex (1..16), whether or not it
 * exists. Writes a NUL-terminated text of at most size bytes.
 * Returns: 0; -4 path NULL, size < 1, no such module or COM number, a serial handle, or a
 *   buffer too small; -1 when the port is not known.
 * NULL: handle may be NULL (see above); path must not be NULL.
 * On failure: path holds the empty text when path is not NULL and size >= 1. */
PS_API int PSGetPortPath(DeviceHandle handle, int deviceType, int deviceIndex, char *path,
                         int size);

/* ---- Single-packet commands ------------------------------------------------------------- */
/* Each of these runs one command exchange: "exchange results" below means 0 success; -1 the
 * command could not be sent, or h is NULL; -2 no valid answer within the time limit (8 s
 * unless said otherwise); -3 a packet came that is no answer; else the module's confirmation
 * code (PS_PACKET_ERROR .. PS_LIBRARY_FULL), passed through. */

/* Captures an image into the module's image buffer (time limit 160 s).
 * Returns: the exchange results; PS_NO_FINGER when no finger is on the sensor.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSGetImage(DeviceHandle h, unsigned int addr);
/* Captures an image for enrollment; as PSGetImage.
 * Returns: the exchange results; PS_NO_FINGER when no finger is on the sensor.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSGetImage_Enroll(DeviceHandle h, unsigned int addr);
/* Extracts the features of the image buffer into character buffer bufferId (sent as one byte,
 * not checked here: the module answers a wrong one).
 * Returns: the exchange results (PS_IMAGE_TOO_DISORDERED, PS_TOO_FEW_FEATURES, ...).
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSGenChar(DeviceHandle h, unsigned int addr, int bufferId);
/* Compares character buffers 1 and 2; *score gets the match score.
 * Returns: the exchange results; PS_NO_MATCH when the templates do not match.
 * NULL: score may be NULL (the score is then not stored).
 * On failure: *score may have been written; it counts only when 0 comes back. */
PS_API int PSMatch(DeviceHandle h, unsigned int addr, int *score);
/* Searches the library from startPage over pageCount pages for buffer bufferId (1..3);
 * *pageId and *score get the best page and its score.
 * Returns: the exchange results; PS_NOT_FOUND when no template matches; -4 bufferId out of
 *   range, startPage or pageCount negative, or pageId or score NULL (nothing sent).
 * NULL: pageId and score must not be NULL.
 * On failure: *pageId and *score may have been written; they count only when 0 comes back. */
PS_API int PSSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage, int pageCount,
                    int *pageId, int *score);
/* As PSSearch, with the module's high-speed search.
 * Returns: as PSSearch.
 * NULL: pageId and score must not be NULL.
 * On failure: as PSSearch. */
PS_API int PSHighSpeedSearch(DeviceHandle h, unsigned int addr, int bufferId, int startPage,
                             int pageCount, int *pageId, int *score);
/* Merges the character buffers into one template (left in buffer 1).
 * Returns: the exchange results; PS_MERGE_FAILED when the buffers are not of one finger.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSRegModule(DeviceHandle h, unsigned int addr);
/* Stores character buffer bufferId (1..3) at library page pageId (0..65535).
 * Returns: the exchange results; -4 bufferId or pageId out of range (nothing sent).
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSStoreChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId);
/* Loads library page pageId (0..65535) into character buffer bufferId (1..3).
 * Returns: the exchange results; -4 bufferId or pageId out of range (nothing sent).
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSLoadChar(DeviceHandle h, unsigned int addr, int bufferId, int pageId);
/* Deletes count (>= 1) templates from startPage (0..65535) on.
 * Returns: the exchange results; -4 startPage out of range or count < 1 (nothing sent).
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSDelChar(DeviceHandle h, unsigned int addr, int startPage, int count);
/* Deletes every template of the library.
 * Returns: the exchange results; PS_EMPTY_FAILED when the module could not.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSEmpty(DeviceHandle h, unsigned int addr);
/* Writes value into module register reg (4 baud multiple, 5 security level, 6 packet-size
 * code); reg and value are sent as one byte each.
 * Returns: the exchange results; PS_INVALID_REGISTER, PS_REGISTER_VALUE_ERROR.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSWriteReg(DeviceHandle h, unsigned int addr, int reg, int value);
/* Sets the module's baud rate to baudMultiple x 9600 (register 4). The handle keeps its rate:
 * reopen the port at the new one.
 * Returns: as PSWriteReg.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSSetBaud(DeviceHandle h, unsigned int addr, int baudMultiple);
/* Sets the module's security level 1..5 (register 5; the module judges the value).
 * Returns: as PSWriteReg.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSSetSecurLevel(DeviceHandle h, unsigned int addr, int level);
/* Sets the module's packet-size code 0..3 (register 6); on success the handle uses that size.
 * Returns: as PSWriteReg.
 * NULL: h NULL gives -1.
 * On failure: the handle keeps its packet size. */
PS_API int PSSetPacketSize(DeviceHandle h, unsigned int addr, int packetSizeCode);
/* Reads the module's 16-byte parameter table into table16.
 * Returns: the exchange results; -2 table16 NULL (nothing sent) or an answer too short to
 *   hold the table.
 * NULL: table16 must not be NULL.
 * On failure: table16 is not written. */
PS_API int PSReadParTable(DeviceHandle h, unsigned int addr, unsigned char *table16);
/* Runs the module's own enrollment; *pageId gets the page it stored.
 * Returns: the exchange results; -4 pageId NULL (nothing sent).
 * NULL: pageId must not be NULL.
 * On failure: *pageId may have been written; it counts only when 0 comes back. */
PS_API int PSEnroll(DeviceHandle h, unsigned int addr, int *pageId);
/* Runs the module's own identification; *pageId gets the page found.
 * Returns: the exchange results; PS_NOT_FOUND; -4 pageId NULL (nothing sent).
 * NULL: pageId must not be NULL.
 * On failure: *pageId may have been written; it counts only when 0 comes back. */
PS_API int PSIdentify(DeviceHandle h, unsigned int addr, int *pageId);
/* Sets the module password to the 4 bytes password4, sent in array order.
 * Returns: the exchange results; -4 password4 NULL (nothing sent).
 * NULL: password4 must not be NULL.
 * On failure: nothing is written. */
PS_API int PSSetPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4);
/* Checks the module password (4 bytes in array order; time limit 1 s).
 * Returns: the exchange results (0 when it matches); PS_WRONG_PASSWORD; -4 password4 NULL
 *   (nothing sent).
 * NULL: password4 must not be NULL.
 * On failure: nothing is written. */
PS_API int PSVfyPwd(DeviceHandle h, unsigned int addr, const unsigned char *password4);
/* Reads a 4-byte random number into random4.
 * Returns: the exchange results; -1 random4 NULL (nothing sent); -2 an answer too short to
 *   hold the number.
 * NULL: random4 must not be NULL.
 * On failure: random4 is not written. */
PS_API int PSGetRandomData(DeviceHandle h, unsigned int addr, unsigned char *random4);
/* Gives the module the new address newAddress4 (array order); addr is still the old one.
 * Returns: the exchange results; -4 newAddress4 NULL (nothing sent).
 * NULL: newAddress4 must not be NULL.
 * On failure: nothing is written. */
PS_API int PSSetChipAddr(DeviceHandle h, unsigned int addr, const unsigned char *newAddress4);
/* Sends the port-control command with one value byte.
 * Returns: the exchange results; PS_PORT_FAILED.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSPortControl(DeviceHandle h, unsigned int addr, int value);
/* Asks the module to make a binary image of the image buffer (value selects the kind).
 * Returns: the exchange results.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSGenBinImage(DeviceHandle h, unsigned int addr, int value);
/* Stores the number of templates in the library in *count.
 * Returns: the exchange results; -4 count NULL (nothing sent).
 * NULL: count must not be NULL.
 * On failure: *count may have been written; it counts only when 0 comes back. */
PS_API int PSTemplateNum(DeviceHandle h, unsigned int addr, int *count);
/* Reads index page `page` into table32: bit j of byte i set = page page*256 + i*8 + j is used.
 * Returns: the exchange results; -4 table32 NULL (nothing sent); -2 an answer too short to
 *   hold the 32 bytes.
 * NULL: table32 must not be NULL.
 * On failure: table32 is not written. */
PS_API int PSReadIndexTable(DeviceHandle h, unsigned int addr, int page, unsigned char *table32);
/* Stores the template length used by USB/UDisk template transfers (512 at load) in *length.
 * The length is one for the whole process, not per handle.
 * Returns: 0; -4 length NULL.
 * NULL: length must not be NULL.
 * On failure: nothing is written. */
PS_API int PSGetCharLen(int *length);
/* Sets the template length used by USB/UDisk template transfers (1..2048; modules use 512
 * or 1024) for the whole process.
 * Returns: 0; -4 length out of range.
 * NULL: no pointer.
 * On failure: the length stays as it was. */
PS_API int PSSetCharLen(int length);

/* ---- Transfers -------------------------------------------------------------------------- */
/* A transfer starts with a command; on a serial link its answer and then a stream of data
 * packets follow, on USB/UDisk one or more raw blocks. "Transfer results" below means: 0
 * success; -1 the command or a data packet could not be sent, or h is NULL; on serial -2 no
 * valid answer to the command and -3 a packet that is no answer, else the module's refusal
 * code; on USB/UDisk -4 the control step before the data failed. An upload that stops before
 * the whole object has come (a serial stream that stops, a USB or UDisk read that brings
 * fewer bytes than the template, image or page) returns -2; the caller's buffer then holds a
 * partial object. PS_ERR_CANCELED (-10): PSCancel ended the transfer before its next packet or
 * block, the buffer holding what had come. */

/* Uploads character buffer bufferId (1..3) into data (room for 2048 bytes); *length = bytes.
 * On USB/UDisk the template length (PSGetCharLen) is read.
 * Returns: the transfer results; -4 bufferId out of range or data or length NULL (nothing
 *   sent); on serial -3 when the module answers an error inside the stream, -2 when the stream
 *   carries no bytes.
 * NULL: data and length must not be NULL.
 * On failure: data may hold a partial template; *length may have been written (on USB/UDisk
 *   with the template length before the data came). */
PS_API int PSUpChar(DeviceHandle h, unsigned int addr, int bufferId, unsigned char *data,
                    int *length);
/* Downloads length (>= 1) template bytes into character buffer bufferId (1..3). On USB/UDisk
 * one block of the template length goes out: a shorter template is padded with zeros, a
 * longer one cut; on serial all length bytes are streamed.
 * Returns: the transfer results; -4 bufferId out of range, data NULL or length < 1 (nothing
 *   sent); PS_CANNOT_RECEIVE_DATA when a USB/UDisk module refused the block.
 * NULL: data must not be NULL.
 * On failure: nothing is written. */
PS_API int PSDownChar(DeviceHandle h, unsigned int addr, int bufferId, const unsigned char *data,
                      int length);
/* Uploads character buffer bufferId into the file at path (raw bytes), replacing it whole.
 * Returns: as PSUpChar; -4 bufferId out of range or path NULL (nothing sent); -6 when the file
 *   cannot be written.
 * NULL: path must not be NULL.
 * On failure: the file is left as it was (never a partial template). */
PS_API int PSUpChar2File(DeviceHandle h, unsigned int addr, int bufferId, const char *path);
/* Downloads the template file at path (a regular file of raw bytes, at most 2048) into
 * buffer bufferId (1..3).
 * Returns: as PSDownChar; -4 bufferId out of range, path NULL or an empty file; -7 a file that
 *   is missing, unreadable or not a regular file; -8 a file over 2048 bytes (nothing sent).
 * NULL: path must not be NULL.
 * On failure: nothing is written. */
PS_API int PSDownCharFromFile(DeviceHandle h, unsigned int addr, int bufferId, const char *path);
/* Uploads the image buffer into image (room for 73,728 bytes; a serial image is 36,864);
 * *length = bytes received. Sets the image layout PSImgData2BMP assumes to h's link kind.
 * Returns: the transfer results; -1 image NULL (nothing sent); on serial -2 also when the
 *   module answers an error inside the stream.
 * NULL: image must not be NULL; length may be NULL.
 * On failure: image may hold a partial image; on USB/UDisk *length is set to 73,728 once the
 *   command went out. */
PS_API int PSUpImage(DeviceHandle h, unsigned int addr, unsigned char *image, int *length);
/* Downloads an image into the module's image buffer (layout as PSGetImgDataFromBMP gives):
 * on serial length (1..73,728) bytes are streamed; on USB/UDisk length is not used and
 * 73,728 bytes are read from image.
 * Returns: the transfer results; -2 image NULL (nothing sent); -4 a serial length out of range
 *   (nothing sent); -9 no memory; PS_CANNOT_RECEIVE_DATA when a USB/UDisk module refused a
 *   block.
 * NULL: image must not be NULL.
 * On failure: nothing is written. */
PS_API int PSDownImage(DeviceHandle h, unsigned int addr, const unsigned char *image, int length);
/* Reads the module's 512-byte information page into page512.
 * Returns: the transfer results; -4 page512 NULL (nothing sent); on serial -3 when the module
 *   answers an error inside the stream, -2 when the stream carries no bytes.
 * NULL: page512 must not be NULL.
 * On failure: page512 may hold part of the page. */
PS_API int PSReadInfPage(DeviceHandle h, unsigned int addr, unsigned char *page512);
/* Writes 32 bytes into notepad page `page` (0..15; sent as one byte, the module judges it).
 * Returns: the exchange results of the single-packet commands; -1 data32 NULL (nothing sent);
 *   PS_NOTEPAD_PAGE_ERROR.
 * NULL: data32 must not be NULL.
 * On failure: nothing is written. */
PS_API int PSWriteInfo(DeviceHandle h, unsigned int addr, int page, const unsigned char *data32);
/* Reads notepad page `page` (0..15) into data32.
 * Returns: the exchange results of the single-packet commands; -1 data32 NULL (nothing sent);
 *   -2 an answer too short to hold the 32 bytes.
 * NULL: data32 must not be NULL.
 * On failure: data32 is not written. */
PS_API int PSReadInfo(DeviceHandle h, unsigned int addr, int page, unsigned char *data32);

/* ---- Images ----------------------------------------------------------------------------- */

/* Writes an uploaded image as a 256 x 288 8-bit grey BMP file, replacing the file whole; the
 * layout (packed or full) is that of the link kind of the most recent PSOpenDeviceEx,
 * PSUpImage or PSGetImgDataFromBMP.
 * Returns: 0; -6 image or path NULL, or the file cannot be written; -9 no memory.
 * NULL: image and path must not be NULL.
 * On failure: the file is left as it was. */
PS_API int PSImgData2BMP(const unsigned char *image, const char *path);
/* Reads the pixels of a BMP file (a regular file of at least 74,806 bytes; its header is not
 * read) into image for download on h's link: on USB/UDisk 73,728 bytes, rows in file order;
 * on serial 36,864 packed bytes, top row first, and *length = 36,864 (on USB/UDisk *length
 * is not written).
 * Returns: 0; -7 h, path or image NULL, or a file that is missing, not a regular file or too
 *   short; -9 no memory.
 * NULL: h, path and image must not be NULL; length may be NULL.
 * On failure: image and *length are not written. */
PS_API int PSGetImgDataFromBMP(DeviceHandle h, const char *path, unsigned char *image, int *length);
/* Builds the 74,806-byte BMP of a full image (73,728 bytes) in bmp; with image or bmp NULL
 * stores the buffer size to provide (75,258) in *length.
 * Returns: 0.
 * NULL: image or bmp NULL asks for the size; length may be NULL.
 * On failure: no failure. */
PS_API int PSFingerData2BMPData(const unsigned char *image, unsigned char *bmp, int *length);
/* Draws a full image 1:1 at the top-left of the X11 window whose id `window` holds, on the
 * server $DISPLAY names.
 * Returns: 0; PS_INVALID_IMAGE (21) when it cannot draw: image NULL, window 0 or above 32
 *   bits, no server, or a server that went away.
 * NULL: image must not be NULL.
 * On failure: nothing is written. */
PS_API int PSShowFingerData(void *window, const unsigned char *image);

/* ---- Texts ------------------------------------------------------------------------------ */

/* Text of a result code in the system language (Chinese for zh_CN, else English), UTF-8;
 * a code without a text of its own gives "Unknown error" (or its Chinese text).
 * Returns: a pointer to the library's one text buffer, never NULL; it stays valid until the
 *   next call (from any thread).
 * NULL: no pointer argument.
 * On failure: no failure. */
PS_API const char *PSErr2Str(int code);

/* ---- Firmware --------------------------------------------------------------------------- */

/* Burns a code image into the module; mode is passed on. The bytes of code are swapped in
 * pairs in place (the module takes 16-bit words with the other byte first). Serial: the
 * command's answer is awaited, 65,792 bytes are streamed (a shorter image padded with zeros,
 * a longer one cut) and the module's result is awaited after 5 s. USB/UDisk: one block of
 * 73,728 bytes (zero-padded), then 5 s wait; no answer is read.
 * Returns: the transfer results; -2 code NULL (nothing sent); -4 length < 0 or over 73,728
 *   on USB/UDisk (nothing sent); -9 no memory; on serial the module's answers (0 or
 *   PS_BURN_DATA_ACK to the command, then 0 or PS_BURN_CHECKSUM_ERROR .. PS_BURN_FLASH_FAILED).
 * NULL: code must not be NULL.
 * On failure: code is swapped whenever the command was sent. */
PS_API int PSBurnCode(DeviceHandle h, unsigned int addr, int mode, unsigned char *code, int length);
/* Starts the online update: PSBurnCode with mode 1.
 * Returns: as PSBurnCode.
 * NULL: code must not be NULL.
 * On failure: as PSBurnCode. */
PS_API int PSUpdatOnline(DeviceHandle h, unsigned int addr, unsigned char *code, int length);
/* Sends the user-defined instruction with its two parameter bytes.
 * Returns: the exchange results of the single-packet commands.
 * NULL: h NULL gives -1.
 * On failure: nothing is written. */
PS_API int PSDoUserDefine(DeviceHandle h, unsigned int addr, int first, int second);

/* ---- Cause of the last link failure ------------------------------------------------------ */
/* Additions after the functions (version 2.71). A failed PSOpenDeviceEx returns non-zero
 * whatever went wrong; these two say why, so that a program can tell "no such port" from
 * "permission denied" and "held by another process" and tell the user what to do. They
 * describe the most recent failure on the calling thread (each thread has its own, as with
 * errno) of PSOpenDeviceEx, or of a link opened with it that fails later (a serial adapter or
 * USB module unplugged, a port that reports an error). PSOpenDeviceEx clears them when it
 * starts; no other call clears them, so read them right after the failing call. A module's
 * confirmation code (1 to 31, 240 to 246) and a missing answer on a sound link set nothing. */

/* The system error of the last link failure on this thread: an errno value. EBUSY: a serial
 * port or UDisk node another process holds (by lock or TIOCEXCL), or a USB module whose
 * interface another program has claimed; EACCES: a port or node this user may not open;
 * ENOENT: a port or socket that does not exist; ENODEV: no module at that USB or UDisk index,
 * or one unplugged; EINVAL: a COM number or rate outside the ranges.
 * Returns: the errno value; 0 when none is recorded.
 * NULL: no pointer argument.
 * On failure: no failure. */
PS_API int PSGetLastSystemError(void);
/* The last link failure on this thread as an English text naming the step, the path and the
 * system's description ("open /dev/ttyUSB0: Permission denied").
 * Returns: the text, never NULL; "" when none is recorded. It stays valid until the next
 *   library call on this thread.
 * NULL: no pointer argument.
 * On failure: no failure. */
PS_API const char *PSGetLastErrorText(void);

/* ---- Extension: cancelling a transfer --------------------------------------------------- */

/* Extension (version 2.71): ends the stream or block transfer running on the handle
 * (PSUpImage, PSDownImage, PSUpChar, PSDownChar, PSUpChar2File, PSDownCharFromFile,
 * PSReadInfPage) before its next packet or block; that call then returns PS_ERR_CANCELED, and
 * a transfer that completed keeps its result. A wait for the module that the link can interrupt
 * (the virtual USB and UDisk links) ends at once; a serial wait within its 100 ms per-byte limit; a
 * real USB or UDisk block by its own time limit. A request made while no transfer runs holds until
 * the call running on the handle returns (a transfer that starts meanwhile ends at its first
 * packet), and never reaches a later call. Single-packet commands and PSBurnCode are not
 * interrupted. The link stays usable: the next command puts it back in step (docs/serial-line.md,
 * docs/usb-link.md). May be called from any thread while another thread is in a call on the
 * same handle, and from a signal handler (it only stores a flag and writes to an event
 * descriptor), but never after PSCloseDeviceEx of the handle.
 * Returns: 0; -4 handle NULL.
 * NULL: handle NULL gives -4.
 * On failure: nothing is written. */
PS_API int PSCancel(DeviceHandle handle);

/* ---- Any command or frame ---------------------------------------------------------------- */
/* Additions after the functions (version 2.72), for a command console and soak tests: one
 * exchange whose command the caller chooses whole, with a time limit of its own (timeoutMs,
 * 1 to 600000), whose answer comes back whole. Both copy the payload of the one packet that
 * comes back (the confirmation code, then the return values) into answer, at most answerSize
 * bytes, and give its whole length in *answerLength. Password bytes are masked in the frame
 * trace as for PSVfyPwd. */

/* Sends instruction (0..255) with paramCount (0..338) parameter bytes from params to the
 * module at addr; the frame, its length and its checksum are built here.
 * Returns: the module's confirmation code; -1 the command could not be sent, or h is NULL;
 *   -2 no valid packet within timeoutMs (nothing came, or one with a wrong checksum); -3 a
 *   packet came that is no answer (its payload is still copied); -4 an argument out of range
 *   (nothing sent).
 * NULL: params may be NULL when paramCount is 0, answer when answerSize is 0; answerLength
 *   may be NULL.
 * On failure: *answerLength is 0 unless a packet came (-3, or a code other than 0). */
PS_API int PSRawCommand(DeviceHandle h, unsigned int addr, int instruction,
                        const unsigned char *params, int paramCount, unsigned char *answer,
                        int answerSize, int *answerLength, int timeoutMs);
/* Sends frameLength (1..350) bytes of frame exactly as given: nothing is checked or filled in,
 * so a frame with a wrong checksum or for another address goes out as it is; then receives
 * one packet as PSRawCommand does.
 * Returns: as PSRawCommand; -4 also for frame NULL.
 * NULL: frame must not be NULL; answer may be NULL when answerSize is 0; answerLength may be
 *   NULL.
 * On failure: as PSRawCommand. */
PS_API int PSRawFrame(DeviceHandle h, const unsigned char *frame, int frameLength,
                      unsigned char *answer, int answerSize, int *answerLength, int timeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_API_EX_H */
