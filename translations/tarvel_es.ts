<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>HttpTransport</name>
    <message>
        <source>&apos;%1&apos; is not an http:// or https:// address of an application server</source>
        <translation>&apos;%1&apos; no es una dirección http:// o https:// de un servidor de aplicaciones</translation>
    </message>
    <message>
        <source>The file &apos;%1&apos; holds no CA certificate</source>
        <translation>El archivo &apos;%1&apos; no contiene un certificado de autoridad</translation>
    </message>
    <message>
        <source>The application server at %1 did not answer within %2 seconds</source>
        <translation>El servidor de aplicaciones %1 no respondió en %2 segundos</translation>
    </message>
    <message>
        <source>Cannot connect to the application server at %1: the connection was refused</source>
        <translation>No es posible conectarse con el servidor de aplicaciones %1: la conexión fue rechazada</translation>
    </message>
    <message>
        <source>Cannot connect to the application server: host %1 not found</source>
        <translation>No es posible conectarse con el servidor de aplicaciones: no se encontró el equipo %1</translation>
    </message>
    <message>
        <source>The application server at %1 closed the connection while %2</source>
        <translation>El servidor de aplicaciones %1 cerró la conexión mientras se %2</translation>
    </message>
    <message>
        <source>The TLS handshake with the application server at %1 failed: %2</source>
        <translation>Falló el establecimiento de la conexión segura (TLS) con el servidor de aplicaciones %1: %2</translation>
    </message>
    <message>
        <source>Communication with the application server at %1 failed while %2: %3</source>
        <translation>Falló la comunicación con el servidor de aplicaciones %1 mientras se %2: %3</translation>
    </message>
    <message>
        <source>TLS is not available on this computer (no TLS library was found)</source>
        <translation>Este equipo no permite conexiones seguras (no se encontró una biblioteca TLS)</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>conectaba</translation>
    </message>
    <message>
        <source>sending the request</source>
        <translation>enviaba la solicitud</translation>
    </message>
    <message>
        <source>The application server at %1 closed the connection before answering</source>
        <translation>El servidor de aplicaciones %1 cerró la conexión antes de responder</translation>
    </message>
    <message>
        <source>waiting for the answer</source>
        <translation>esperaba la respuesta</translation>
    </message>
    <message>
        <source>The application server at %1 answered HTTP %2 %3</source>
        <translation>El servidor de aplicaciones %1 respondió HTTP %2 %3</translation>
    </message>
</context>
<context>
    <name>InProcessServer</name>
    <message>
        <source>This program does not include the in-process application server (protocol LOCAL)</source>
        <translation>Este programa no incluye el servidor de aplicaciones local (protocolo LOCAL)</translation>
    </message>
</context>
<context>
    <name>LocalTransport</name>
    <message>
        <source>No in-process application server is attached</source>
        <translation>No hay un servidor de aplicaciones local disponible</translation>
    </message>
    <message>
        <source>The in-process application server failed: %1</source>
        <translation>Falló el servidor de aplicaciones local: %1</translation>
    </message>
</context>
<context>
    <name>RemoteAppServer</name>
    <message>
        <source>The application server connection has no transport</source>
        <translation>La conexión con el servidor de aplicaciones no está configurada</translation>
    </message>
</context>
<context>
    <name>Resolver</name>
    <message>
        <source>The server is stopping: the apply was cancelled and nothing of it was stored</source>
        <translation>El servidor se está deteniendo: la grabación se canceló y no se guardó nada de ella</translation>
    </message>
    <message>
        <source>Record not found or changed by another user</source>
        <translation>El registro no existe o fue modificado por otro usuario</translation>
    </message>
    <message>
        <source>The key field %1 is missing from the changes</source>
        <translation>Falta el campo llave %1 en los cambios</translation>
    </message>
    <message>
        <source>Table %1 has no key: rows can only be added</source>
        <translation>La tabla %1 no tiene llave: solo se pueden agregar registros</translation>
    </message>
    <message>
        <source>%1 is needed to number %2</source>
        <translation>Se necesita %1 para numerar %2</translation>
    </message>
    <message>
        <source>The field %1 is missing from the changes</source>
        <translation>Falta el campo %1 en los cambios</translation>
    </message>
    <message>
        <source>The new row has no values</source>
        <translation>El registro nuevo no tiene valores</translation>
    </message>
</context>
<context>
    <name>RowStore</name>
    <message>
        <source>&apos;%1&apos; is not a valid value for field &apos;%2&apos; (%3)</source>
        <translation>&apos;%1&apos; no es un valor válido para el campo &apos;%2&apos; (%3)</translation>
    </message>
    <message>
        <source>Text storage of a column exceeds its limit</source>
        <translation>El texto de una columna supera el espacio permitido</translation>
    </message>
</context>
<context>
    <name>ServerCore</name>
    <message>
        <source>The session has ended: log in again</source>
        <translation>La sesión terminó: ingrese de nuevo</translation>
    </message>
    <message>
        <source>Company %1 is not among the companies of user %2 on program %3</source>
        <translation>La empresa %1 no está entre las empresas del usuario %2 en el programa %3</translation>
    </message>
    <message>
        <source>The query returns more than %1 rows, the most the server sends at once, and cannot be read in parts because %2. Narrow it with a condition (a company, an employee, a range of dates), or select the table&apos;s key without ORDER BY, GROUP BY or DISTINCT.</source>
        <translation>La consulta trae más de %1 registros, lo más que el servidor envía de una vez, y no puede leerse por partes porque %2. Restrínjala con una condición (una empresa, un empleado, un rango de fechas) o seleccione la llave de la tabla sin ORDER BY, GROUP BY ni DISTINCT.</translation>
    </message>
    <message>
        <source>Changes to %1 are not allowed</source>
        <translation>No se permiten cambios en %1</translation>
    </message>
    <message>
        <source>No client right allows rows to be %1 %2</source>
        <translation>Ningún permiso permite que se %1 registros de %2</translation>
    </message>
    <message>
        <source>User %1 lacks the %2 right on program %3 in company %4 (table %5)</source>
        <translation>El usuario %1 no tiene permiso de %2 en el programa %3 para la empresa %4 (tabla %5)</translation>
    </message>
    <message>
        <source>Program %1 does not write table %2</source>
        <translation>El programa %1 no modifica la tabla %2</translation>
    </message>
    <message>
        <source>added to</source>
        <translation>agreguen</translation>
    </message>
    <message>
        <source>changed in</source>
        <translation>modifiquen</translation>
    </message>
    <message>
        <source>deleted from</source>
        <translation>eliminen</translation>
    </message>
    <message>
        <source>The changes name the field %1 twice</source>
        <translation>Los cambios nombran dos veces el campo %1</translation>
    </message>
</context>
<context>
    <name>SessionTokens</name>
    <message>
        <source>No session: log in first</source>
        <translation>No hay una sesión: ingrese primero con su usuario</translation>
    </message>
    <message>
        <source>Invalid session token</source>
        <translation>La sesión no es válida</translation>
    </message>
    <message>
        <source>The session has expired: log in again</source>
        <translation>La sesión expiró: ingrese de nuevo con su usuario</translation>
    </message>
</context>
<context>
    <name>TClientDataSet</name>
    <message>
        <source>The provider sent %1 rows and cannot send the rest</source>
        <translation>El servidor envió %1 registros y no puede enviar los demás</translation>
    </message>
    <message>
        <source>The provider sent the same packet again</source>
        <translation>El servidor envió de nuevo el mismo paquete de registros</translation>
    </message>
    <message>
        <source>Missing data provider or data packet</source>
        <translation>Falta el proveedor de datos o el paquete de datos</translation>
    </message>
    <message>
        <source>Field definitions missing</source>
        <translation>Faltan las definiciones de los campos</translation>
    </message>
    <message>
        <source>Must apply updates before refreshing data</source>
        <translation>Debe guardar los cambios antes de refrescar los datos</translation>
    </message>
    <message>
        <source>The refreshed rows have other fields; reopen the dataset</source>
        <translation>Los registros refrescados tienen otros campos; abra de nuevo la consulta</translation>
    </message>
    <message>
        <source>Reconcile values can only be set while reconciling</source>
        <translation>Los valores de reconciliación solo se asignan mientras se reconcilia</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>No es posible crear el archivo &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>No es posible abrir el archivo &quot;%1&quot;. %2</translation>
    </message>
</context>
<context>
    <name>TDataSet</name>
    <message>
        <source>Cannot perform this operation on a closed dataset</source>
        <translation>No es posible realizar esta operación con la consulta cerrada</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an open dataset</source>
        <translation>No es posible realizar esta operación con la consulta abierta</translation>
    </message>
    <message>
        <source>Cannot modify a read-only dataset</source>
        <translation>No es posible modificar una consulta de solo lectura</translation>
    </message>
    <message>
        <source>Dataset not in edit or insert mode</source>
        <translation>La consulta no está en modo de edición o inserción</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; must have a value</source>
        <translation>El campo &apos;%1&apos; debe tener un valor</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an empty dataset</source>
        <translation>No es posible realizar esta operación en una consulta sin registros</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>No se encontró el campo &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Type mismatch for field &apos;%1&apos;, expecting: %2 actual: %3</source>
        <translation>El tipo del campo &apos;%1&apos; no corresponde: se esperaba %2 y es %3</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be modified</source>
        <translation>El campo &apos;%1&apos; no se puede modificar</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be used in an index</source>
        <translation>El campo &apos;%1&apos; no se puede usar en un índice</translation>
    </message>
    <message>
        <source>Record not found</source>
        <translation>No se encontró el registro</translation>
    </message>
</context>
<context>
    <name>TField</name>
    <message>
        <source>Field &apos;%1&apos; has no dataset</source>
        <translation>El campo &apos;%1&apos; no pertenece a una consulta</translation>
    </message>
    <message>
        <source>%1 is not a valid value for field &apos;%2&apos;. The allowed range is %3 to %4</source>
        <translation>%1 no es un valor válido para el campo &apos;%2&apos;. El rango permitido es de %3 a %4</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es un número entero válido para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid number for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es un número válido para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid yes/no value for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es un valor Sí/No válido para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date and time for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es una fecha y hora válida para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es una fecha válida para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid time for field &apos;%2&apos;</source>
        <translation>&apos;%1&apos; no es una hora válida para el campo &apos;%2&apos;</translation>
    </message>
    <message>
        <source>Could not convert a value of type (%1) into type (%2)</source>
        <translation>No es posible convertir un valor de tipo (%1) al tipo (%2)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer</source>
        <translation>&apos;%1&apos; no es un número entero válido</translation>
    </message>
    <message>
        <source>Could not convert a value of type (%1) into an integer</source>
        <translation>No es posible convertir un valor de tipo (%1) en un número entero</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid number</source>
        <translation>&apos;%1&apos; no es un número válido</translation>
    </message>
    <message>
        <source>Could not convert a value of type (%1) into a number</source>
        <translation>No es posible convertir un valor de tipo (%1) en un número</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date and time</source>
        <translation>&apos;%1&apos; no es una fecha y hora válida</translation>
    </message>
    <message>
        <source>Could not convert a value of type (%1) into a date</source>
        <translation>No es posible convertir un valor de tipo (%1) en una fecha</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid yes/no value</source>
        <translation>&apos;%1&apos; no es un valor Sí/No válido</translation>
    </message>
    <message>
        <source>Could not convert a value of type (%1) into a yes/no value</source>
        <translation>No es posible convertir un valor de tipo (%1) en un valor Sí/No</translation>
    </message>
</context>
<context>
    <name>TParams</name>
    <message>
        <source>Parameter &apos;%1&apos; not found</source>
        <translation>No se encontró el parámetro &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>WireMessages</name>
    <message>
        <source>The application server reported an error</source>
        <translation>El servidor de aplicaciones informó un error</translation>
    </message>
</context>
<context>
    <name>WriteRights</name>
    <message>
        <source>edit</source>
        <translation>modificar</translation>
    </message>
    <message>
        <source>insert</source>
        <translation>agregar</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>eliminar</translation>
    </message>
    <message>
        <source>update general</source>
        <translation>actualización general</translation>
    </message>
    <message>
        <source>delete general</source>
        <translation>eliminación general</translation>
    </message>
</context>
<context>
    <name>StatementGate</name>
    <message>
        <source>The server is stopping: the request was not run; try again in a moment</source>
        <translation>El servidor se está deteniendo: la solicitud no se ejecutó; intente de nuevo en un momento</translation>
    </message>
    <message>
        <source>User %1 already has %2 requests running, the most one user may have at once: this one was refused; try again when they end</source>
        <translation>El usuario %1 ya tiene %2 solicitudes en curso, lo más que un usuario puede tener a la vez: esta fue rechazada; intente de nuevo cuando terminen</translation>
    </message>
    <message>
        <source>This session already has %1 requests running, the most one session may have at once: this one was refused; try again when they end</source>
        <translation>Esta sesión ya tiene %1 solicitudes en curso, lo más que una sesión puede tener a la vez: esta fue rechazada; intente de nuevo cuando terminen</translation>
    </message>
</context>
<context>
    <name>AnswerLimit</name>
    <message>
        <source>The answer is larger than the server sends at once (%1 MiB, max_answer_bytes): ask for fewer rows or columns</source>
        <translation>La respuesta es mayor de lo que el servidor envía de una vez (%1 MiB, max_answer_bytes): pida menos registros o columnas</translation>
    </message>
</context>
</TS>
