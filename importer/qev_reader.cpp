/*
 * Implements QevReader, a forward reader that refills a fixed buffer with one fread at a time and
 * copies fields out of memory. It keeps the buffer's file offset so QevReader_Offset stays exact.
 * The first short read, or QevReader_Stop, spends the reader and records where and at which place
 * reading stopped. Every later read then fails at once. QevReader_Init must run before any read.
 */
#include "qev_reader.h"

#include <string.h>

#include "qev_format.h"

void QevReader_Init(QevReader* reader, FILE* file) {
    reader->file = file;
    reader->next = 0;
    reader->end = 0;
    reader->spent = false;
    reader->stoppedEarly = false;
    reader->bufferOffset = 0;
    reader->failedReadStart = 0;
    reader->place.kind = QEV_PLACE_VERSION;
    reader->place.block = -1;
    reader->place.geostate = -1;
    reader->place.item = -1;
    reader->place.count = 0;
    reader->place.start = 0;
    // stopPlace starts equal to place, so an outcome filled before any stop names the version
    // field.
    reader->stopPlace = reader->place;
    reader->observer = nullptr;
    reader->nameLength = 0;
}

bool QevReader_Read(QevReader* reader, void* out, size_t size) {
    if (reader->spent) return false;
    unsigned char* to = (unsigned char*)out;
    // On failure the offset where this read began is recorded, so a field cut by the file's end is
    // reported at its own start.
    const uint64_t start = QevReader_Offset(reader);
    while (size > 0) {
        if (reader->next == reader->end) {
            // One fread per buffer, not per field: records are decoded from memory.
            reader->bufferOffset += reader->end;
            reader->next = 0;
            reader->end = fread(reader->buffer, 1, sizeof(reader->buffer), reader->file);
            // Only a fread of 0 bytes ends reading; a partial fill just loops again. Bytes already
            // copied to out stay there.
            if (reader->end == 0) {
                reader->spent = true;
                reader->failedReadStart = start;
                reader->stopPlace = reader->place;
                return false;
            }
        }
        size_t chunk = reader->end - reader->next;
        if (chunk > size) chunk = size;
        memcpy(to, reader->buffer + reader->next, chunk);
        reader->next += chunk;
        to += chunk;
        size -= chunk;
    }
    return true;
}

bool QevReader_ReadI32(QevReader* reader, int32_t* value) {
    unsigned char bytes[4];
    if (!QevReader_Read(reader, bytes, sizeof(bytes))) return false;
    *value = qev::GetI32(bytes);
    return true;
}

bool QevReader_ReadU8(QevReader* reader, uint8_t* value) {
    return QevReader_Read(reader, value, 1);
}

bool QevReader_ReadName(QevReader* reader, char* name, size_t nameSize) {
    uint8_t strLen = 0;
    if (!QevReader_ReadU8(reader, &strLen)) return false;
    reader->nameLength = strLen;  // also when the bytes are cut short: a report names the length
    if (!QevReader_Read(reader, reader->name, strLen)) return false;
    // With nameSize 0, the bytes are read past and name is never written.
    if (nameSize == 0) return true;
    // A strLen of 40 into a 32-byte name keeps 31 bytes plus the terminator.
    const size_t kept = strLen < nameSize - 1 ? strLen : nameSize - 1;
    memcpy(name, reader->name, kept);
    name[kept] = '\0';
    return true;
}

void QevReader_Stop(QevReader* reader) {
    // When a short read already spent the reader, its offset and place are kept rather than
    // overwritten.
    if (!reader->spent) {
        reader->stoppedEarly = true;
        reader->failedReadStart = QevReader_Offset(reader);
        reader->stopPlace = reader->place;
    }
    reader->spent = true;
}
