// SPDX-License-Identifier: LGPL-2.1-or-later
// An mbox through GMime 3, for the interoperability test.
//
//     mbox_with_gmime read MBOX
//         Splits MBOX with GMime's parser (GMIME_FORMAT_MBOX) and prints a JSON array with, for
//         each message, its envelope line, the offset of that line and the message as GMime
//         writes it back, in hex: [{"marker": ..., "offset": ..., "hex": ...}, ...].
//     mbox_with_gmime write MBOX ENVELOPE FILE...
//         Writes each message FILE to MBOX behind the envelope line "From ENVELOPE". GMime has
//         no mbox writer; its From filter quotes the message for one (a "From " line gets a
//         '>'), and the line end a message lacks and the empty line behind it are added here.
#include <gmime/gmime.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

static void putString(GString *out, const char *s)
{
    g_string_append_c(out, '"');
    for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
        if (*p == '"' || *p == '\\') {
            g_string_append_printf(out, "\\%c", *p);
        } else if (*p < 0x20 || *p >= 0x7f) {
            g_string_append_printf(out, "\\u%04x", *p);
        } else {
            g_string_append_c(out, (char)*p);
        }
    }
    g_string_append_c(out, '"');
}

static GMimeStream *openFile(const char *path, int flags)
{
    GError *error = NULL;
    GMimeStream *stream = g_mime_stream_fs_open(path, flags, 0644, &error);
    if (!stream) {
        fprintf(stderr, "%s: %s\n", path, error->message);
        g_error_free(error);
    }
    return stream;
}

static int readMbox(const char *path)
{
    GMimeStream *stream = openFile(path, O_RDONLY);
    if (!stream) {
        return 1;
    }
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    GString *out = g_string_new("[");
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
        if (!message) {
            break;
        }
        char *marker = g_mime_parser_get_mbox_marker(parser);
        g_string_append(out, out->len > 1 ? ",{\"marker\":" : "{\"marker\":");
        putString(out, marker ? marker : "");
        g_string_append_printf(
            out, ",\"offset\":%" G_GINT64_FORMAT ",\"hex\":\"", g_mime_parser_get_mbox_marker_offset(parser));
        GMimeStream *bytes = g_mime_stream_mem_new();
        g_mime_object_write_to_stream(GMIME_OBJECT(message), NULL, bytes);
        GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(bytes));
        for (guint i = 0; i < array->len; ++i) {
            g_string_append_printf(out, "%02x", array->data[i]);
        }
        g_string_append(out, "\"}");
        g_object_unref(bytes);
        g_free(marker);
        g_object_unref(message);
    }
    g_string_append(out, "]\n");
    fwrite(out->str, 1, out->len, stdout);
    g_string_free(out, TRUE);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}

// The message in @p path as GMime writes it through its From filter.
static GByteArray *quotedMessage(const char *path, GMimeStream *into)
{
    GMimeStream *stream = openFile(path, O_RDONLY);
    if (!stream) {
        return NULL;
    }
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
    GByteArray *rv = NULL;
    if (message) {
        GMimeStream *filtered = g_mime_stream_filter_new(into);
        GMimeFilter *from = g_mime_filter_from_new(GMIME_FILTER_FROM_MODE_ESCAPE);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), from);
        g_mime_object_write_to_stream(GMIME_OBJECT(message), NULL, filtered);
        g_mime_stream_flush(filtered);
        g_object_unref(from);
        g_object_unref(filtered);
        g_object_unref(message);
        rv = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(into));
    } else {
        fprintf(stderr, "%s: GMime read no message\n", path);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return rv;
}

static int writeMbox(const char *path, const char *envelope, char **files, int count)
{
    GMimeStream *out = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!out) {
        return 1;
    }
    int rv = 0;
    for (int i = 0; i < count && rv == 0; ++i) {
        GMimeStream *message = g_mime_stream_mem_new();
        const GByteArray *bytes = quotedMessage(files[i], message);
        if (!bytes) {
            rv = 1;
        } else {
            g_mime_stream_printf(out, "From %s\n", envelope);
            g_mime_stream_write(out, (const char *)bytes->data, bytes->len);
            if (bytes->len > 0 && bytes->data[bytes->len - 1] != '\n') {
                g_mime_stream_write_string(out, "\n");
            }
            g_mime_stream_write_string(out, "\n");
        }
        g_object_unref(message);
    }
    g_mime_stream_flush(out);
    g_object_unref(out);
    return rv;
}

int main(int argc, char **argv)
{
    g_mime_init();
    int rv = 2;
    if (argc == 3 && strcmp(argv[1], "read") == 0) {
        rv = readMbox(argv[2]);
    } else if (argc >= 4 && strcmp(argv[1], "write") == 0) {
        rv = writeMbox(argv[2], argv[3], argv + 4, argc - 4);
    } else {
        fprintf(stderr, "usage: mbox_with_gmime read MBOX | write MBOX ENVELOPE FILE...\n");
    }
    g_mime_shutdown();
    return rv;
}
