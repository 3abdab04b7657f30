// SPDX-License-Identifier: MIT
// Puts the build's test CA (a PEM file) into the machine's ROOT certificate store of the Wine
// prefix the tests run in: Windows TLS clients trust only that store, not a CA a program hands Qt.
// Test CAs of earlier builds (the same subject) are removed first, so exactly one is trusted.
// Usage: trust-test-ca CA_PEM_FILE
#include <windows.h>

#include <wincrypt.h>

#include <stdio.h>
#include <stdlib.h>

static BYTE *readFile(const char *path, DWORD *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    BYTE *data = malloc(65536);
    *size = data ? (DWORD)fread(data, 1, 65536, file) : 0;
    fclose(file);
    return data;
}

static PCCERT_CONTEXT certificateFromPem(const char *path)
{
    DWORD pemSize = 0;
    BYTE *pem = readFile(path, &pemSize);
    DWORD derSize = 0;
    PCCERT_CONTEXT certificate = NULL;
    if (pem
        && CryptStringToBinaryA((const char *)pem, pemSize, CRYPT_STRING_BASE64HEADER, NULL, &derSize, NULL, NULL)) {
        BYTE *der = malloc(derSize);
        if (der
            && CryptStringToBinaryA((const char *)pem, pemSize, CRYPT_STRING_BASE64HEADER, der, &derSize, NULL, NULL))
            certificate = CertCreateCertificateContext(X509_ASN_ENCODING, der, derSize);
        free(der);
    }
    free(pem);
    return certificate;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: trust-test-ca CA_PEM_FILE\n");
        return 2;
    }
    PCCERT_CONTEXT certificate = certificateFromPem(argv[1]);
    if (!certificate) {
        fprintf(stderr, "trust-test-ca: no certificate in %s\n", argv[1]);
        return 1;
    }
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (!root) {
        fprintf(stderr, "trust-test-ca: the ROOT store cannot be opened (error %lu)\n", GetLastError());
        return 1;
    }
    PCCERT_CONTEXT earlier;
    while ((earlier = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                                 &certificate->pCertInfo->Subject, NULL)))
        CertDeleteCertificateFromStore(earlier);
    const BOOL added = CertAddCertificateContextToStore(root, certificate, CERT_STORE_ADD_REPLACE_EXISTING, NULL);
    if (!added)
        fprintf(stderr, "trust-test-ca: the CA cannot be added to the ROOT store (error %lu)\n", GetLastError());
    // Wine keeps the store in memory and writes it to the registry only when told to.
    CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, NULL);
    CertCloseStore(root, 0);
    CertFreeCertificateContext(certificate);
    return added ? 0 : 1;
}
