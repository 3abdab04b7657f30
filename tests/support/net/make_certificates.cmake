# SPDX-License-Identifier: MIT
# Makes the throw-away TLS material of the test update host in FOLDER with OPENSSL, before any test
# runs (the tests then need no openssl at run time, which a Windows test under Wine cannot start):
#  - ca.crt/ca.key: a test CA;
#  - server.crt/server.key: a certificate for 127.0.0.1 (CN and IP subject alternative name) issued by it;
#  - expired.crt: the server's certificate again (server.key), valid until a day before it was made;
#  - untrusted.crt/untrusted.key: a self-signed certificate for 127.0.0.1 that nobody trusts.
# Run at every build, so the short-lived certificates are always fresh.
file(MAKE_DIRECTORY "${FOLDER}")
file(WRITE "${FOLDER}/server.ext"
     "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
set(new_key -newkey rsa:2048 -nodes -days 7)

function(run_openssl)
    execute_process(COMMAND "${OPENSSL}" ${ARGN} WORKING_DIRECTORY "${FOLDER}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "openssl ${ARGV0} failed: ${output}")
    endif()
endfunction()

run_openssl(req -x509 ${new_key} -keyout ca.key -out ca.crt -subj "/CN=Icon library test CA"
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
run_openssl(req ${new_key} -keyout server.key -out server.csr -subj "/CN=127.0.0.1")
run_openssl(x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 7
            -extfile server.ext -out server.crt)
run_openssl(x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days -1
            -extfile server.ext -out expired.crt)
run_openssl(req -x509 ${new_key} -keyout untrusted.key -out untrusted.crt -subj "/CN=127.0.0.1"
            -addext "subjectAltName=IP:127.0.0.1")
