// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads messages with GMime 3 and prints, as one JSON object keyed by file name, what it finds in
// each: subject, addresses, and every leaf part's type, file names, text or bytes, and the
// warnings the parser gave. The same layout as read_with_python.py.
//
//     read_with_gmime FILE...
#include <gmime/gmime.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

// Text parts come back with the line ends of the wire; the other readers give LF.
static char *withoutCR(const char *text)
{
    // The copy is compacted in place: to never gets ahead of from, so no character is overwritten
    // before it is read. NULL gives an empty string, and the caller frees the result with g_free.
    char *rv = g_strdup(text ? text : "");
    char *to = rv;
    for (const char *from = rv; *from; ++from) {
        // Only a CR directly before an LF goes: "a\r\nb\rc" becomes "a\nb\rc". At the last
        // character from[1] is the terminator, so looking ahead stays inside the string.
        if (!(from[0] == '\r' && from[1] == '\n')) {
            *to++ = *from;
        }
    }
    *to = '\0';
    return rv;
}

// NULL becomes a bare null, so a missing subject or file name differs from an empty one. Bytes
// from 0x80 up pass unchanged, which keeps UTF-8 text as it is.
static void putString(GString *out, const char *s)
{
    if (!s) {
        g_string_append(out, "null");
        return;
    }
    g_string_append_c(out, '"');
    // Read as unsigned, the byte 0xc3 is 195; as a signed char it would be negative and take the
    // control character branch below.
    for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
        if (*p == '"' || *p == '\\') {
            g_string_append_printf(out, "\\%c", *p);
        } else if (*p < 0x20) {
            g_string_append_printf(out, "\\u%04x", *p);
        } else {
            g_string_append_c(out, (char)*p);
        }
    }
    g_string_append_c(out, '"');
}

// The address as the other readers report it: the local part without quotes and escapes, the
// domain with its A-labels shown in Unicode.
static void putAddress(GString *out, const char *addr)
{
    // The last @ divides the address, since a quoted local part may hold one itself, as in
    // "a@b"@example.org. Without an @, or with a domain GLib cannot convert, the address is
    // printed as it came.
    const char *at = addr ? strrchr(addr, '@') : NULL;
    char *domain = at ? g_hostname_to_unicode(at + 1) : NULL;
    if (!domain) {
        putString(out, addr);
        return;
    }
    GString *whole = g_string_new(NULL);
    // Two characters must stand before the @, or a lone quote would count as both the opening and
    // the closing one.
    const gboolean quoted = addr[0] == '"' && at - addr >= 2 && at[-1] == '"';
    for (const char *p = addr + (quoted ? 1 : 0); p < at - (quoted ? 1 : 0); ++p) {
        if (quoted && *p == '\\' && p + 1 < at - 1) {
            ++p;
        }
        g_string_append_c(whole, *p);
    }
    g_string_append_c(whole, '@');
    g_string_append(whole, domain);
    putString(out, whole->str);
    g_string_free(whole, TRUE);
    g_free(domain);
}

static void putMailbox(GString *out, InternetAddress *ia)
{
    g_string_append_c(out, '[');
    // A mailbox without a display name gets "", not null.
    putString(out, internet_address_get_name(ia) ? internet_address_get_name(ia) : "");
    g_string_append_c(out, ',');
    putAddress(out, internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
    g_string_append_c(out, ']');
}

// [{"group": name or null, "mailboxes": [[name, address], ...]}, ...]
static void putAddressList(GString *out, InternetAddressList *list)
{
    g_string_append_c(out, '[');
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        g_string_append(out, i ? ",{\"group\":" : "{\"group\":");
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            putString(out, internet_address_get_name(ia));
            g_string_append(out, ",\"mailboxes\":[");
            InternetAddressList *members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia));
            for (int j = 0; j < internet_address_list_length(members); ++j) {
                if (j) {
                    g_string_append_c(out, ',');
                }
                putMailbox(out, internet_address_list_get_address(members, j));
            }
        } else {
            g_string_append(out, "null,\"mailboxes\":[");
            putMailbox(out, ia);
        }
        g_string_append(out, "]}");
    }
    g_string_append_c(out, ']');
}

static void putLeaf(GString *out, GMimePart *part)
{
    GMimeObject *object = GMIME_OBJECT(part);
    GMimeContentType *type = g_mime_object_get_content_type(object);
    // This string is allocated for the caller and freed below, while the two parameters printed
    // after it still belong to the part.
    char *mimeType = g_mime_content_type_get_mime_type(type);
    g_string_append(out, "{\"type\":");
    putString(out, mimeType);
    g_free(mimeType);
    g_string_append(out, ",\"filename\":");
    putString(out, g_mime_object_get_content_disposition_parameter(object, "filename"));
    g_string_append(out, ",\"name\":");
    putString(out, g_mime_content_type_get_parameter(type, "name"));
    if (GMIME_IS_TEXT_PART(part)) {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        char *lf = withoutCR(text);
        g_string_append(out, ",\"text\":");
        putString(out, lf);
        g_free(lf);
        g_free(text);
    } else {
        GMimeStream *bytes = g_mime_stream_mem_new();
        // A part may have no content object; the stream then stays empty and "hex" is "".
        // Otherwise the wrapper undoes the transfer encoding, so the hex shows the decoded bytes.
        GMimeDataWrapper *content = g_mime_part_get_content(part);
        if (content) {
            g_mime_data_wrapper_write_to_stream(content, bytes);
        }
        // The array belongs to the memory stream, so it has to be read before the stream is
        // released.
        GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(bytes));
        g_string_append(out, ",\"hex\":\"");
        for (guint i = 0; i < array->len; ++i) {
            g_string_append_printf(out, "%02x", array->data[i]);
        }
        g_string_append_c(out, '"');
        g_object_unref(bytes);
    }
    g_string_append_c(out, '}');
}

// Walks the tree depth first, so leaves come out in message order and multiparts leave no entry of
// their own. An object that is neither a multipart nor a GMimePart, such as an attached message,
// is passed over.
static void putParts(GString *out, GMimeObject *object, gboolean *first)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            putParts(out, g_mime_multipart_get_part(multipart, i), first);
        }
    } else if (GMIME_IS_PART(object)) {
        // The flag is shared by pointer through the whole recursion, because a comma is also due
        // between leaves of different multiparts.
        if (!*first) {
            g_string_append_c(out, ',');
        }
        *first = FALSE;
        putLeaf(out, GMIME_PART(object));
    }
}

// Called by the parser while putMessage constructs the message; data is the warnings string from
// there. That string starts as "[", so a length above 1 means an earlier warning needs a comma.
static void noteWarning(gint64 offset, GMimeParserWarning code, const gchar *item, gpointer data)
{
    GString *warnings = data;
    if (warnings->len > 1) {
        g_string_append_c(warnings, ',');
    }
    char *text = g_strdup_printf("warning %d at %ld: %s", (int)code, (long)offset, item ? item : "");
    putString(warnings, text);
    g_free(text);
}

static void putMessage(GString *out, const char *path)
{
    GError *error = NULL;
    GMimeStream *stream = g_mime_stream_fs_open(path, O_RDONLY, 0, &error);
    if (!stream) {
        g_string_append(out, "{\"error\":");
        putString(out, error->message);
        g_string_append_c(out, '}');
        g_error_free(error);
        return;
    }
    // Warnings arrive during parsing but are printed last, so they gather in a string of their
    // own. Its closing bracket is left to the "]}" that ends the message object.
    GString *warnings = g_string_new("[");
    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_warning_callback(options, noteWarning, warnings);
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, options);
    if (!message) {
        g_string_append(out, "{\"error\":\"no message\"}");
    } else {
        g_string_append(out, "{\"subject\":");
        putString(out, g_mime_message_get_subject(message));
        g_string_append(out, ",\"from\":");
        putAddressList(out, g_mime_message_get_from(message));
        g_string_append(out, ",\"to\":");
        putAddressList(out, g_mime_message_get_to(message));
        g_string_append(out, ",\"cc\":");
        putAddressList(out, g_mime_message_get_cc(message));
        g_string_append(out, ",\"parts\":[");
        gboolean first = TRUE;
        putParts(out, g_mime_message_get_mime_part(message), &first);
        g_string_append(out, "],\"defects\":");
        g_string_append(out, warnings->str);
        g_string_append(out, "]}");
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_mime_parser_options_free(options);
    g_object_unref(stream);
    g_string_free(warnings, TRUE);
}

int main(int argc, char **argv)
{
    g_mime_init();
    GString *out = g_string_new("{");
    for (int i = 1; i < argc; ++i) {
        char *base = g_path_get_basename(argv[i]);
        // Only the last suffix goes: "a.b.eml" is keyed "a.b".
        char *dot = strrchr(base, '.');
        if (dot) {
            *dot = '\0';
        }
        if (i > 1) {
            g_string_append_c(out, ',');
        }
        putString(out, base);
        g_string_append_c(out, ':');
        // A file that cannot be opened or parsed gets an "error" object as its value, and the loop
        // goes on, so the output still has an entry for it.
        putMessage(out, argv[i]);
        g_free(base);
    }
    g_string_append(out, "}\n");
    fwrite(out->str, 1, out->len, stdout);
    g_string_free(out, TRUE);
    g_mime_shutdown();
    return 0;
}
