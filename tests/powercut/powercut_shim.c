// A power cut for one folder and the folders in it, loaded with LD_PRELOAD into the program under
// test.
//
// The shim keeps what a disk would hold after a cut: for every file its content at its last
// fsync/fdatasync (a file never synced holds nothing), and for every folder its entries (files and
// folders) at its own last fsync (a rename, a new name or a removal that the folder's sync has
// not followed is not there, and a new folder never synced comes back empty). What the folders
// held when the program started counts as synced. Every call that changes or syncs something in
// them is an event; before event POWERCUT_AT (1, 2, ...), or at the program's exit when it makes
// fewer events, the shim puts the folders into that synced state and ends the process at once,
// as a cut would. With POWERCUT_AT 0 nothing is cut.
//
// With POWERCUT_TORN a disk that writes its cache out in any order is cut: of each file the
// program has open, every 512-byte block written since its last sync has reached the disk or
// not, each on its own, and the file's size is the synced one or the one it has now (chosen at
// random, seeded by the cut's event). A program that writes into a file in place and syncs sees
// its last write torn.
//
//   POWERCUT_DIR     the folder (required; without it the shim does nothing)
//   POWERCUT_AT      the event to cut before, 0 for none
//   POWERCUT_TORN    1: the blocks written since the last sync reach the disk at random
//   POWERCUT_REPORT  a file that receives the number of events at the exit
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kCutExitCode = 137, kMaxObjects = 65536, kBlock = 512 };

struct Entry;

// One file or folder as the disk knows it: told apart by inode and birth time (an inode number
// is reused).
struct Object {
    dev_t dev;
    ino_t ino;
    long long born_sec, born_nsec;
    int is_folder;
    char *content; // a file's synced content; NULL with size 0 when never synced
    size_t size;
    struct Entry *entries; // a folder's synced entries
    int entry_count;
};

struct Entry {
    char name[NAME_MAX + 1];
    int object;
};

static struct Object objects[kMaxObjects];
static int object_count;
static int root = -1; // the folder's own object

static char folder[PATH_MAX];
static size_t folder_length;
static long cut_at;
static long events;
static int ready, cut_done;
static __thread int inside;
static const char *report_path;
static int torn;
static unsigned long long coin_state;

static int (*real_openat)(int, const char *, int, ...);
static ssize_t (*real_write)(int, const void *, size_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_close)(int);

static void fail(const char *what) {
    char line[256];
    int n = snprintf(line, sizeof line, "powercut: %s\n", what);
    if (n > 0)
        syscall(SYS_write, 2, line, (size_t)n);
    _exit(97);
}

static void *next(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (!f)
        fail(name);
    return f;
}

static int birth(int dirfd, const char *path, int flags, struct Object *key) {
    struct statx sx;
    if (syscall(SYS_statx, dirfd, path, flags, STATX_INO | STATX_BTIME, &sx) != 0)
        return -1;
    key->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    key->ino = sx.stx_ino;
    key->born_sec = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    key->born_nsec = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_nsec : 0;
    key->is_folder = S_ISDIR(sx.stx_mode);
    return S_ISREG(sx.stx_mode) ? 1 : S_ISDIR(sx.stx_mode) ? 2 : 0;
}

// The object of a file, made (never synced) when the shim has not seen it yet.
static int object_of(const struct Object *key) {
    for (int i = object_count - 1; i >= 0; --i)
        if (objects[i].dev == key->dev && objects[i].ino == key->ino &&
            objects[i].born_sec == key->born_sec && objects[i].born_nsec == key->born_nsec)
            return i;
    if (object_count == kMaxObjects)
        fail("too many files");
    objects[object_count] = *key;
    objects[object_count].content = NULL;
    objects[object_count].size = 0;
    objects[object_count].entries = NULL;
    objects[object_count].entry_count = 0;
    return object_count++;
}

static void read_content(int fd, struct Object *o) {
    char *data = NULL;
    size_t size = 0, room = 0;
    for (;;) {
        if (room - size < 65536) {
            room = room ? room * 2 : 65536;
            data = realloc(data, room);
            if (!data)
                fail("out of memory");
        }
        ssize_t n = pread(fd, data + size, room - size, (off_t)size);
        if (n < 0)
            fail("cannot read a synced file");
        if (n == 0)
            break;
        size += (size_t)n;
    }
    free(o->content);
    o->content = data;
    o->size = size;
}

// The file's content as of now becomes what the disk holds of it.
static void sync_file(int fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    int rd = (int)syscall(SYS_openat, AT_FDCWD, link, O_RDONLY | O_CLOEXEC);
    if (rd < 0)
        return; // not a file that can be read back (a socket, a pipe)
    struct Object key;
    if (birth(rd, "", AT_EMPTY_PATH, &key) == 1)
        read_content(rd, &objects[object_of(&key)]);
    syscall(SYS_close, rd);
}

// The entries of an open folder as of now become what the disk holds of it. With `deep`, every
// folder below is taken as synced too (what was there at the start).
static int sync_folder_at(int fd, int deep) {
    struct Object key;
    if (birth(fd, "", AT_EMPTY_PATH, &key) != 2)
        return -1;
    const int self = object_of(&key);
    objects[self].is_folder = 1;
    int listing = (int)syscall(SYS_openat, fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing >= 0 ? fdopendir(listing) : NULL;
    if (!dir)
        fail("cannot list a folder");
    struct Entry *entries = NULL;
    int count = 0;
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        struct Object child;
        const int kind = birth(dirfd(dir), e->d_name, AT_SYMLINK_NOFOLLOW, &child);
        if (kind == 0)
            continue;
        if (count % 64 == 0 &&
            !(entries = realloc(entries, sizeof *entries * (size_t)(count + 64))))
            fail("out of memory");
        snprintf(entries[count].name, sizeof entries[count].name, "%s", e->d_name);
        entries[count].object = object_of(&child);
        if (deep) {
            const int sub =
                (int)syscall(SYS_openat, dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                if (kind == 1)
                    read_content(sub, &objects[entries[count].object]);
                else
                    sync_folder_at(sub, 1);
                syscall(SYS_close, sub);
            }
        }
        ++count;
    }
    closedir(dir);
    free(objects[self].entries);
    objects[self].entries = entries;
    objects[self].entry_count = count;
    return self;
}

static void initialise(void) {
    if (ready)
        return;
    real_openat = next("openat");
    real_write = next("write");
    real_fsync = next("fsync");
    real_fdatasync = next("fdatasync");
    real_close = next("close");
    const char *dir = getenv("POWERCUT_DIR");
    const char *at = getenv("POWERCUT_AT");
    report_path = getenv("POWERCUT_REPORT");
    const char *tear = getenv("POWERCUT_TORN");
    torn = tear && strcmp(tear, "1") == 0;
    if (!dir || !realpath(dir, folder)) {
        ready = -1;
        return;
    }
    folder_length = strlen(folder);
    cut_at = at ? atol(at) : 0;
    // What is there at the start is on the disk, content and names, all the way down.
    inside = 1;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || (root = sync_folder_at(fd, 1)) < 0)
        fail("cannot list the folder");
    syscall(SYS_close, fd);
    inside = 0;
    ready = 1;
}

// Removes everything in the open folder.
static void empty_folder(int fd) {
    int listing = (int)syscall(SYS_openat, fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing >= 0 ? fdopendir(listing) : NULL;
    if (!dir)
        fail("cannot list a folder");
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (syscall(SYS_unlinkat, fd, e->d_name, 0) == 0)
            continue;
        const int sub = (int)syscall(SYS_openat, fd, e->d_name,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            empty_folder(sub);
            syscall(SYS_close, sub);
        }
        syscall(SYS_unlinkat, fd, e->d_name, AT_REMOVEDIR);
    }
    closedir(dir);
}

// Puts the synced entries of folder object `self` into the open, empty folder.
static void restore_folder(int fd, int self) {
    for (int i = 0; i < objects[self].entry_count; ++i) {
        const struct Entry *entry = &objects[self].entries[i];
        const struct Object *o = &objects[entry->object];
        if (o->is_folder) {
            if (syscall(SYS_mkdirat, fd, entry->name, 0700) != 0)
                fail("cannot restore a folder");
            const int sub =
                (int)syscall(SYS_openat, fd, entry->name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub < 0)
                fail("cannot restore a folder");
            restore_folder(sub, entry->object);
            syscall(SYS_close, sub);
            continue;
        }
        const int file = (int)syscall(SYS_openat, fd, entry->name,
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0)
            fail("cannot restore a file");
        for (size_t done = 0; done < o->size;) {
            ssize_t n = syscall(SYS_write, file, o->content + done, o->size - done);
            if (n <= 0)
                fail("cannot restore a file");
            done += (size_t)n;
        }
        syscall(SYS_close, file);
    }
}

// Heads or tails, from a sequence seeded by the cut's event.
static int coin(void) {
    coin_state = coin_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (int)(coin_state >> 33) & 1;
}

// What reaches the disk of file object `o` when the cut finds `now` in the page cache: its size
// the synced one or the current one, each block of it synced or current.
static void tear(struct Object *o, const char *now, size_t now_size) {
    const size_t size = coin() ? now_size : o->size;
    char *mixed = calloc(size ? size : 1, 1);
    if (!mixed)
        fail("out of memory");
    for (size_t at = 0; at < size; at += kBlock) {
        const size_t n = size - at < kBlock ? size - at : kBlock;
        const int current = coin();
        const char *from = current ? now : o->content;
        const size_t from_size = current ? now_size : o->size;
        if (from && at < from_size)
            memcpy(mixed + at, from + at, from_size - at < n ? from_size - at : n);
    }
    free(o->content);
    o->content = mixed;
    o->size = size;
}

static int in_folder_fd(int fd);

// Every file of the folder the process has open gets torn.
static void tear_open_files(void) {
    coin_state = (unsigned long long)cut_at * 0x9E3779B97F4A7C15ULL + 1;
    const int listing =
        (int)syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing >= 0 ? fdopendir(listing) : NULL;
    if (!dir)
        fail("cannot list the open files");
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        const int fd = atoi(e->d_name);
        if (e->d_name[0] == '.' || fd == dirfd(dir) || !in_folder_fd(fd))
            continue;
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const int rd = (int)syscall(SYS_openat, AT_FDCWD, link, O_RDONLY | O_CLOEXEC);
        if (rd < 0)
            continue;
        struct Object key;
        if (birth(rd, "", AT_EMPTY_PATH, &key) == 1) {
            struct Object *o = &objects[object_of(&key)];
            struct Object now = {0};
            read_content(rd, &now);
            tear(o, now.content, now.size);
            free(now.content);
        }
        syscall(SYS_close, rd);
    }
    closedir(dir);
}

// The folders become what the disk holds, and the process ends.
static void cut(void) {
    cut_done = 1;
    if (torn)
        tear_open_files();
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open the folder");
    empty_folder(fd);
    restore_folder(fd, root);
    syscall(SYS_fsync, fd);
    _exit(kCutExitCode);
}

static int in_folder_path(int dirfd, const char *path) {
    if (!path)
        return 0;
    char full[2 * PATH_MAX + 2];
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return 0;
        snprintf(full, sizeof full, "%s/%s", cwd, path);
    } else {
        char link[64], base[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        ssize_t n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return 0;
        base[n] = 0;
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    // The folder itself or anything in it.
    if (strncmp(full, folder, folder_length) != 0)
        return 0;
    const char *rest = full + folder_length;
    return *rest == 0 || *rest == '/';
}

static int in_folder_fd(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return 0;
    path[n] = 0;
    return in_folder_path(AT_FDCWD, path);
}

// Counts one event of the folder; the cut comes before the chosen one.
static int watched(int relevant) {
    initialise();
    if (ready != 1 || inside || !relevant || cut_done)
        return 0;
    ++events;
    if (cut_at > 0 && events == cut_at) {
        inside = 1;
        cut();
    }
    return 1;
}

__attribute__((destructor)) static void at_exit(void) {
    if (ready != 1 || cut_done)
        return;
    inside = 1;
    if (report_path) {
        FILE *f = fopen(report_path, "w");
        if (f) {
            fprintf(f, "%ld\n", events);
            fclose(f);
        }
    }
    if (cut_at > events)
        cut(); // the cut after the last event: what was never synced is lost all the same
}

static int open_common(int dirfd, const char *path, int flags, mode_t mode) {
    initialise();
    if (!inside && (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)))
        watched(in_folder_path(dirfd, path));
    return real_openat(dirfd, path, flags, mode);
}

#define MODE_ARGUMENT(flags)                                                                       \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list list;                                                                              \
        va_start(list, flags);                                                                     \
        mode = (mode_t)va_arg(list, int);                                                          \
        va_end(list);                                                                              \
    }

int open(const char *path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return open_common(AT_FDCWD, path, flags, mode);
}
int open64(const char *path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return open_common(AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char *path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return open_common(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char *path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return open_common(dirfd, path, flags, mode);
}
int creat(const char *path, mode_t mode) {
    return open_common(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}
int mkstemp(char *pattern) {
    return mkostemp(pattern, 0);
}
int mkostemp(char *pattern, int flags) {
    static int (*real)(char *, int);
    if (!real)
        real = next("mkostemp");
    watched(in_folder_path(AT_FDCWD, pattern));
    return real(pattern, flags);
}

ssize_t write(int fd, const void *data, size_t size) {
    initialise();
    if (!inside)
        watched(in_folder_fd(fd));
    return real_write(fd, data, size);
}
ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) {
    static ssize_t (*real)(int, const void *, size_t, off_t);
    if (!real)
        real = next("pwrite");
    if (!inside)
        watched(in_folder_fd(fd));
    return real(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void *data, size_t size, off_t offset) {
    return pwrite(fd, data, size, offset);
}
ssize_t writev(int fd, const struct iovec *parts, int count) {
    static ssize_t (*real)(int, const struct iovec *, int);
    if (!real)
        real = next("writev");
    if (!inside)
        watched(in_folder_fd(fd));
    return real(fd, parts, count);
}
int ftruncate(int fd, off_t length) {
    static int (*real)(int, off_t);
    if (!real)
        real = next("ftruncate");
    if (!inside)
        watched(in_folder_fd(fd));
    return real(fd, length);
}
int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}
int fchmod(int fd, mode_t mode) {
    static int (*real)(int, mode_t);
    if (!real)
        real = next("fchmod");
    if (!inside)
        watched(in_folder_fd(fd));
    return real(fd, mode);
}
int chmod(const char *path, mode_t mode) {
    static int (*real)(const char *, mode_t);
    if (!real)
        real = next("chmod");
    if (!inside)
        watched(in_folder_path(AT_FDCWD, path));
    return real(path, mode);
}

int rename(const char *from, const char *to) {
    static int (*real)(const char *, const char *);
    if (!real)
        real = next("rename");
    if (!inside)
        watched(in_folder_path(AT_FDCWD, from) || in_folder_path(AT_FDCWD, to));
    return real(from, to);
}
int renameat(int fromfd, const char *from, int tofd, const char *to) {
    static int (*real)(int, const char *, int, const char *);
    if (!real)
        real = next("renameat");
    if (!inside)
        watched(in_folder_path(fromfd, from) || in_folder_path(tofd, to));
    return real(fromfd, from, tofd, to);
}
int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned flags) {
    static int (*real)(int, const char *, int, const char *, unsigned);
    if (!real)
        real = next("renameat2");
    if (!inside)
        watched(in_folder_path(fromfd, from) || in_folder_path(tofd, to));
    return real(fromfd, from, tofd, to, flags);
}
int unlink(const char *path) {
    static int (*real)(const char *);
    if (!real)
        real = next("unlink");
    if (!inside)
        watched(in_folder_path(AT_FDCWD, path));
    return real(path);
}
int unlinkat(int dirfd, const char *path, int flags) {
    static int (*real)(int, const char *, int);
    if (!real)
        real = next("unlinkat");
    if (!inside)
        watched(in_folder_path(dirfd, path));
    return real(dirfd, path, flags);
}

int mkdir(const char *path, mode_t mode) {
    static int (*real)(const char *, mode_t);
    if (!real)
        real = next("mkdir");
    if (!inside)
        watched(in_folder_path(AT_FDCWD, path));
    return real(path, mode);
}
int mkdirat(int dirfd, const char *path, mode_t mode) {
    static int (*real)(int, const char *, mode_t);
    if (!real)
        real = next("mkdirat");
    if (!inside)
        watched(in_folder_path(dirfd, path));
    return real(dirfd, path, mode);
}
int rmdir(const char *path) {
    static int (*real)(const char *);
    if (!real)
        real = next("rmdir");
    if (!inside)
        watched(in_folder_path(AT_FDCWD, path));
    return real(path);
}

static int sync_common(int fd, int (*real)(int)) {
    initialise();
    const int relevant = !inside && ready == 1 && in_folder_fd(fd);
    if (relevant)
        watched(1);
    const int rc = real(fd);
    if (relevant && rc == 0) {
        const int saved = errno;
        inside = 1;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            sync_folder_at(fd, 0);
        else
            sync_file(fd);
        inside = 0;
        errno = saved;
    }
    return rc;
}
int fsync(int fd) {
    initialise();
    return sync_common(fd, real_fsync);
}
int fdatasync(int fd) {
    initialise();
    return sync_common(fd, real_fdatasync);
}
int close(int fd) {
    initialise();
    if (!inside)
        watched(in_folder_fd(fd));
    return real_close(fd);
}
